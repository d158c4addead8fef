// The diagnosis of a movie: what its headers and indexes declare against what
// the file holds. It walks every header, every index and the chunk headers
// of every `movi` list in large sequential reads, never the media data.
#pragma once

#include "host/zelminfo.h"
#include "plugin/check/findings.h"
#include "plugin/movie/movie_record.h"

#include <cstdint>

// Checks the movie that `record` was read from and adds the findings to
// `findings`, sorted in file order. Returns kReadMovieOk,
// kReadMovieCannotOpen, or kReadMovieOutOfMemory when the walk could not keep
// its chunks (the findings up to there stay, and one says so).
std::int16_t CheckMovie(MovieRef movie, const MovieRecord* record, FindingList* findings);
