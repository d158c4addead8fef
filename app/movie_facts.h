// The facts of one movie for scripts: one JSON object on one line (JSON
// Lines). The figures are the report's own, worked out by the same functions
// of the plug-in that the report is composed from; a figure that the report
// shows as 0 because it divides by zero is null here.
//
// Schema 2, every field and the changes from schema 1: docs/movie-facts.md;
// the JSON Schema: docs/movie-facts.schema.json. With --check a movie's line
// has its findings too: [{code, severity, offset, stream, time, message}] in
// file order (app/check_output.h). A movie that could not be analysed has
// only schema, path, path_hex, file_size, status and message.
#pragma once

#include "app/movie_stats.h"
#include "platform/types.h"

#include <string>

// The line of a movie the analysis window `window` reports on (no line end),
// with its statistics, and the findings of its check when the movie was
// checked.
std::string movieFactsLine(const std::string& path, HWND window, const std::string& damage, const MovieStats& stats);

// The line of a path that is no movie.
std::string noMovieFactsLine(const std::string& path, const std::string& why);
