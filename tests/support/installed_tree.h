// The build installed as `make install` installs it, into a scratch folder
// standing for DESTDIR, for the tests that run the installed programs; and a
// shell command's run, for the tools those tests ask (man, readelf...).
#pragma once

#include "tests/support/scratch_folder.h"

#include <filesystem>
#include <string>

namespace installed {

namespace fs = std::filesystem;

// The PREFIX the tests install under.
inline const fs::path kPrefix = "/usr/local";

struct CommandRun {
    int status = -1; // -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Runs `command` through the shell, its streams captured through files in
// `scratch`.
CommandRun runCommand(const std::string& command, const scratch::ScratchFolder& scratch);

// Quotes a word for the shell.
std::string quoted(const std::string& word);

class InstalledTree : public scratch::ScratchFolder {
public:
    InstalledTree()
        : ScratchFolder("installed_tree")
    {
    }
    // Installs the build (stripped, as make install does); what the installer
    // said when it failed, else empty.
    std::string install() const;
    // A path under PREFIX inside the scratch DESTDIR, such as "bin/movie-analysis".
    fs::path under(const std::string& relative) const { return path() / kPrefix.relative_path() / relative; }
};

} // namespace installed
