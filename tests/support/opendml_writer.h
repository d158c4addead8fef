// Writes OpenDML movies for tests, benchmarks and fuzz seeds: stream lists with
// an `indx` super index, `ix##` standard indexes at the end of every `movi`
// list, `AVIX` extension forms once a form holds a given number of media bytes,
// the `odml` header list, and optionally the first form's `idx1`.
//
// Movies of many gigabytes cost no disk: only headers and indexes are written,
// and the media data is left as holes of a sparse file (or zeros in memory).
//
//   avi::OpenDmlPlan plan;
//   plan.movie = avi::normalMovie(100);
//   plan.formLimit = 64 * 1024; // an AVIX form every 64 KB of media
//   avi::Bytes file = avi::openDmlBytes(plan);
#pragma once

#include "tests/support/avi_writer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace avi {

struct OpenDmlPlan {
    MoviePlan movie; // header, streams and frames; its index fields are not used
    std::uint64_t formLimit = std::uint64_t { 1 } << 30; // media bytes of a form before the next begins
    bool withIdx1 = true; // an `idx1` of the first form's chunks
    bool twoFields = false; // video indexes of two fields a frame
    bool withOpenDmlHeader = true; // the `odml` list with the total frame count
    std::uint32_t superIndexSlots = 0; // room in each `indx`; 0: as many as there are forms
    std::vector<Chunk> afterHeader; // chunks between the header list and the first `movi`, e.g. INFO
};

// Where the writer put things, for tests that check the reader against them.
struct OpenDmlLayout {
    std::uint64_t fileLength = 0;
    std::uint32_t forms = 0; // the `AVI ` form and its extension forms
    std::uint64_t formsLength = 0; // their length fields together
    std::vector<std::uint64_t> chunkPositions; // of each frame's header, in plan order
    std::uint64_t firstMovieList = 0; // position of the first `movi` list's header
    std::uint64_t firstIndexChunk = 0; // position of the first `ix##` chunk's header
};

// Writes `bytes` at `position`; the sink grows as needed and holds zeros where
// nothing was written.
using PositionedSink = std::function<void(std::uint64_t position, const Bytes& bytes)>;

OpenDmlLayout writeOpenDml(const OpenDmlPlan& plan, const PositionedSink& sink);

// The movie in memory.
Bytes openDmlBytes(const OpenDmlPlan& plan, OpenDmlLayout* layout = nullptr);

// The movie as a sparse file at `path`; false when the file system cannot hold
// it (no sparse files, or too large).
bool writeSparseOpenDml(const std::string& path, const OpenDmlPlan& plan, OpenDmlLayout* layout = nullptr);

} // namespace avi
