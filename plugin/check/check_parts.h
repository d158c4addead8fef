// The parts of a movie's check, each adding its findings: the indexes against
// the chunks the file holds, and the streams' headers against their chunks.
#pragma once

#include "plugin/check/file_layout.h"
#include "plugin/check/findings.h"
#include "plugin/movie/block_reader.h"
#include "plugin/movie/movie_record.h"

#include <cstdint>

// Per chunk of layout.chunks: which indexes name it and how they mark it.
inline constexpr unsigned char kNamedByIdx1 = 1;
inline constexpr unsigned char kNamedByOpenDml = 2;
inline constexpr unsigned char kKeyInIdx1 = 4;
inline constexpr unsigned char kKeyInOpenDml = 8;

// Seconds from the start of stream `stream` to its `ordinal`-th chunk, where
// its chunks are of equal duration (video, and audio without a sample size);
// kNoTime otherwise.
double ChunkTime(const MovieRecord* record, std::int16_t stream, std::int64_t ordinal);

// Checks the `idx1` and the OpenDML indexes against the chunks, filling
// `marks` (one byte per chunk, zero on entry). Returns false when the file
// has no index at all.
bool CheckIndexes(BlockReader* blocks, const FileLayout* layout, const MovieRecord* record, unsigned char* marks,
                  FindingList* findings);

// Compares what the headers declare with the chunks found; `marks` as
// CheckIndexes left them, null when no index names any chunk.
void CheckStreams(const FileLayout* layout, const MovieRecord* record, const unsigned char* marks, bool hasIndex,
                  FindingList* findings);
