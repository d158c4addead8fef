// --csv: one row a movie under one header row, RFC 4180 (fields with a comma,
// a quote or a line end quoted, quotes doubled; CR LF ends each row). The
// columns are fixed and never depend on the movies; a cell a movie has no
// figure for is empty. docs/csv-columns.md describes each column.
#pragma once

#include "app/movie_stats.h"
#include "platform/types.h"

#include <string>

// The header row, with its line end.
std::string csvHeader();

struct FindingList;

// The row of the movie the analysis window `window` reports on; `findings`
// are its check's, null when it was not checked.
std::string movieCsvRow(const std::string& path, HWND window, const std::string& damage, const MovieStats& stats,
                        const FindingList* findings);

// The row of a path that is no movie.
std::string noMovieCsvRow(const std::string& path, const std::string& why);

// One field as RFC 4180 writes it.
std::string csvField(const std::string& text);
