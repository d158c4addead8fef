// The files a command line asks to write, decided on before any work: each is
// checked as the platform would write it (platform/kernel/atomic_file.h), and
// every refusal is known before the movie is read, so a run never does half
// its work and then finds an output it cannot make.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct OutputTarget {
    std::string option; // "--graph", as the user gave it
    std::string path;   // as the file will be named (a default extension added)
    std::string failure; // what the message says on failure: "cannot save"
    bool draws = false;  // needs the font files
    // The longest full path the writer takes (the plug-in's save dialog has a
    // buffer of 260 bytes); 0 for the system's own limits only.
    std::size_t maxFullPath = 0;
};

struct OutputRefusal {
    std::string path;
    std::string message; // "cannot save: File exists; use --force to replace it"
};

enum class ReplaceExisting { No, Yes };

// The refusals, in the order of the targets: an existing target without
// --force; a name more than one option gives; a folder as the target; a folder
// that is missing, no folder or cannot be written; a name too long; an
// existing target that is neither a file nor a link. And, when any target
// draws, the font files the platform cannot read. Empty: every target may be
// written. Nothing is created and nothing throws.
std::vector<OutputRefusal> planOutputs(const std::vector<OutputTarget>& targets, ReplaceExisting replace);

// Why a file could not be written, from its errno value, as every writer's
// message says it: a target that appeared while it was being written is kept
// and named as one found beforehand is.
std::string whyNotWritten(int error);

// The name the save dialog makes of --save's FILE: one without an extension
// gets the plug-in's ".txt". Messages about the saved file name it so.
std::string saveDialogName(const std::string& path);
