// Loading a movie's headers and index into a MovieRecord, and giving them back.
#pragma once

#include "host/zelminfo.h"
#include "plugin/movie/movie_record.h"

#include <cstdint>

// Opens the movie's file through the host, reads the RIFF `AVI ` form's main
// header, every stream's header and format, and the index, and closes the file.
// Returns one of the kReadMovie… codes; on failure the record holds what was read
// up to that point. The record is overwritten without freeing what it held.
std::int16_t ReadMovie(MovieRef movie, MovieRecord* record);

// Frees every block the record holds and empties its slots and index. Safe on a
// record in any state, also one whose read failed or that was released before.
void ReleaseMovie(MovieRecord* record);
