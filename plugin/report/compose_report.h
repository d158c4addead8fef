// Composing the analysis report of one movie: a rendering of its facts, with
// the host's name, timecodes and chunk table of the movie.
#pragma once

#include "host/zelminfo.h"
#include "plugin/report/text_buffer.h"

#include <cstdint>

struct MovieFacts;

// The whole report, in a host block the caller gives back (a null handle
// when none could be had). The plug-in's module must be the host's current
// resource module.
TextHandle ComposeReport(const MovieFacts& facts, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount);
