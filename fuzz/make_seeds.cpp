// Writes the starting corpus of the movie reader's fuzz target: small movies,
// each with one feature or fault the reader must handle. Usage:
//   make_read_movie_seeds DIRECTORY
#include "tests/support/avi_writer.h"
#include "tests/support/opendml_writer.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using avi::Bytes;
using avi::Chunk;
using avi::chunk;
using avi::junk;
using avi::list;
using avi::riff;

// The normal movie with frames of a few bytes: the media data is never read,
// so there is no point in making the fuzzer mutate it.
avi::MoviePlan smallMovie(int frames)
{
    avi::MoviePlan plan = avi::normalMovie(frames);
    // Lengths run 0 to 4 and start again, so six frames get 0, 1, 2, 3, 4, 0; two frames already
    // give an empty and an odd-sized one.
    std::uint32_t length = 0;
    for (avi::Frame& frame : plan.frames)
        frame.length = length++ % 5;
    return plan;
}

// OpenDML movies with small frames and an extension form every few frames.
Bytes openDml(int frames, const std::function<void(avi::OpenDmlPlan&)>& edit)
{
    avi::OpenDmlPlan plan;
    plan.movie = smallMovie(frames);
    // Defaults come before the call to edit, so a seed can override them, as opendml_and_idx1 and
    // opendml_cut do.
    plan.formLimit = 12;
    plan.withIdx1 = false;
    edit(plan);
    return avi::openDmlBytes(plan);
}

// For faults made on the chunk tree rather than in the plan: edit changes the finished tree in
// place, just before it is turned into bytes.
Bytes edited(int frames, const std::function<void(Chunk&)>& edit)
{
    Chunk tree = avi::buildMovie(smallMovie(frames));
    edit(tree);
    return avi::serialize(tree);
}

// The name becomes part of the output file's name, so it must be unique or a later seed overwrites
// an earlier one. Nothing is built until main calls make.
struct Seed {
    const char* name;
    std::function<Bytes()> make;
};

const std::vector<Seed> kSeeds = {
    { "normal", [] { return avi::movieBytes(smallMovie(6)); } },
    { "no_index",
      [] {
          auto plan = smallMovie(3);
          plan.withIndex = false;
          return avi::movieBytes(plan);
      } },
    { "no_streams",
      [] {
          auto plan = smallMovie(2);
          // Only the header's count changes; the plan keeps its streams, so the two disagree.
          plan.header.dwStreams = 0;
          return avi::movieBytes(plan);
      } },
    { "more_streams_declared",
      [] {
          auto plan = smallMovie(2);
          plan.header.dwStreams = 5;
          return avi::movieBytes(plan);
      } },
    { "odd_format_and_extra_chunks",
      [] {
          auto plan = smallMovie(3);
          plan.streams[0].format = Bytes(41, 7);
          plan.streams[1].extra = { chunk("strd", Bytes(3)), chunk("strn", Bytes { 'a', 0 }), junk(1) };
          return avi::movieBytes(plan);
      } },
    { "stray_stream_chunks",
      [] {
          return edited(2, [](Chunk& tree) {
              auto& header = tree.find("hdrl")->children;
              // The second position counts the chunk just inserted: strf lands directly behind
              // strh, and both sit in hdrl itself, after its first child.
              header.insert(header.begin() + 1, chunk("strh", Bytes(20, 1)));
              header.insert(header.begin() + 2, chunk("strf", Bytes(5, 2)));
          });
      } },
    { "junk_everywhere",
      [] {
          return edited(2, [](Chunk& tree) {
              // This refers into an element of tree.children, so it is used up before the
              // insertions into form, which may move that element.
              auto& header = tree.find("hdrl")->children;
              header.insert(header.begin() + 2, junk(7));
              auto& form = tree.children;
              // Working from back to front keeps the positions those of the original children: 3
              // bytes of junk go before the third, then 10 before the second.
              form.insert(form.begin() + 2, junk(3));
              form.insert(form.begin() + 1, junk(10));
          });
      } },
    { "other_form_first",
      [] { return avi::serialize({ riff("WAVE", { chunk("fmt ", Bytes(16)) }), avi::buildMovie(smallMovie(2)) }); } },
    { "index_before_movie", [] { return edited(2, [](Chunk& tree) { std::swap(tree.children[1], tree.children[2]); }); } },
    { "truncated_index",
      [] {
          // Index entries take 16 bytes, so losing 20 removes the last one and cuts 4 bytes off
          // the one before.
          Bytes bytes = avi::movieBytes(smallMovie(4));
          return avi::truncated(bytes, bytes.size() - 20);
      } },
    { "huge_lengths",
      [] {
          return edited(2, [](Chunk& tree) {
              // As signed 32-bit numbers these are -16 and the largest positive value, which
              // rounding up to an even size would overflow.
              tree.find("strf", 1)->withSize(0xFFFFFFF0);
              tree.find("idx1")->withSize(0x7FFFFFFF);
          });
      } },
    { "riff_claims_more", [] { return edited(2, [](Chunk& tree) { tree.withSize(0xFFFFFFFF); }); } },
    { "unpadded_odd_chunks",
      [] {
          auto plan = smallMovie(2);
          plan.streams[0].format = Bytes(3, 9);
          Chunk tree = avi::buildMovie(plan);
          // The 3-byte format now has no pad byte, so a reader that skips one lands a byte inside
          // the next chunk.
          tree.find("strf")->withoutPad();
          return avi::serialize(tree);
      } },
    { "many_streams",
      [] {
          avi::MoviePlan plan;
          plan.header = avi::mainHeader(12);
          // The count matches the 12 in the header, and the second loop gives each stream one
          // frame.
          for (int k = 0; k < 12; ++k)
              plan.streams.push_back(avi::videoStream(1, 15, 8, 8));
          for (int k = 0; k < 12; ++k)
              plan.frames.push_back({ k, "dc", 2, true });
          return avi::movieBytes(plan);
      } },
    { "index_of_odd_ids",
      [] {
          auto plan = smallMovie(1);
          // In the third entry, 0xFFFFFFF8 plus the 8 bytes of a chunk header wraps to 0 in 32
          // bits.
          plan.index = std::vector<IndexEntry> {
              avi::indexEntry("0adc", 0x10, 4, 10), avi::indexEntry("rec ", 0, 0, 100),
              avi::indexEntry("00pc", 0, 0xFFFFFFF8, 12), avi::indexEntry("00dc", 0x10, 0, 0),
          };
          Chunk tree = avi::buildMovie(plan);
          // Four entries make 64 bytes; 7 more give 71, which ends in a partial entry.
          tree.find("idx1")->data.resize(tree.find("idx1")->data.size() + 7, 0x30);
          return avi::serialize(tree);
      } },
    { "opendml_extension_forms", [] { return openDml(8, [](avi::OpenDmlPlan&) {}); } },
    { "opendml_two_fields", [] { return openDml(4, [](avi::OpenDmlPlan& p) { p.twoFields = true; }); } },
    { "opendml_and_idx1", [] { return openDml(4, [](avi::OpenDmlPlan& p) { p.withIdx1 = true; }); } },
    { "opendml_cut",
      [] {
          // The high limit replaces the default of 12, which would split so few frames over
          // several forms.
          Bytes bytes = openDml(6, [](avi::OpenDmlPlan& p) { p.formLimit = 1 << 20; });
          bytes.resize(bytes.size() - 40); // inside the standard indexes at the end
          return bytes;
      } },
    { "no_index_record_lists",
      [] {
          Chunk tree = avi::buildMovie(smallMovie(3));
          Chunk* movie = tree.find("movi");
          // The list is made before the erase, which destroys the two originals. Later chunks stay
          // directly in movi, so both layouts occur together.
          Chunk record = list("rec ", { movie->children[0], movie->children[1] });
          movie->children.erase(movie->children.begin(), movie->children.begin() + 2);
          movie->children.insert(movie->children.begin(), record);
          tree.children.pop_back(); // no idx1
          return avi::serialize(tree);
      } },
};

} // namespace

// Returns 2 for wrong usage and 1 at the first file that fails, leaving the seeds already written
// in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_read_movie_seeds DIRECTORY\n");
        return 2;
    }
    for (const Seed& seed : kSeeds) {
        const Bytes bytes = seed.make();
        const std::string path = std::string(argv[1]) + "/seed_" + seed.name + ".avi";
        // Binary mode keeps bytes equal to a newline from being expanded on Windows. The directory
        // must exist, as opening a file does not create it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open also leaves the stream in a failed state, so a missing directory is
        // reported here.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
