// The check's findings: one small generated movie for each code, and the
// codes the check must find in it, no more and no fewer.
#include "plugin/check/check_movie.h"

#include "host/testing.h"
#include "plugin/movie/read_movie.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"
#include "tests/support/opendml_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace {

using avi::Bytes;
using avi::Chunk;

// Runs the movie check over generated AVI files and compares the set of finding codes with the set
// each case expects. A case builds a plan, a chunk tree or finished bytes, breaks one thing at
// that stage, and hands the file's bytes to the shared helper, which reads the movie, checks it
// and collects codes and texts. The stage matters: a change to the plan is carried into what is
// written from it, while a change to the tree or the bytes leaves the rest as it was, so header
// and index can disagree. A last test holds the names of the codes against the documentation.
struct Checked {
    std::set<std::string> codes;
    std::string text; // every finding, for the failure message
    std::int32_t count = 0;
};

// Texts and code names are copied into strings before the findings are released, so the result
// outlives both the movie and the record.
Checked check(const Bytes& bytes)
{
    avi::MemoryMovie movie(bytes);
    MovieRecord record {};
    // The outcome of the read is not tested here: a movie that cannot be read still goes to the
    // check, which is how the case with too many declared streams comes to expect read-failed.
    ReadMovie(movie.ref(), &record);
    FindingList findings {};
    CheckMovie(movie.ref(), &record, &findings);
    Checked checked;
    checked.count = findings.count;
    std::uint64_t previous = 0;
    for (std::int32_t i = 0; i < findings.count; ++i) {
        const Finding* f = FindingAt(&findings, i);
        checked.codes.insert(FindingCodeName(f->code));
        checked.text += std::string(FindingCodeName(f->code)) + " @" + std::to_string(f->offset) + ": " + f->text + "\n";
        // Findings at the same offset are allowed; only a step backwards fails.
        EXPECT_GE(f->offset, previous) << "findings come in file order";
        previous = f->offset;
    }
    ReleaseFindings(&findings);
    ReleaseMovie(&record);
    return checked;
}

// The idx1 entries of a built tree, to edit in place.
IndexEntry* idx1Entries(Chunk& tree)
{
    // The pointer leads into the idx1 chunk's own data, so it must not be kept across a change of
    // that data's size. The tree must have an idx1.
    return reinterpret_cast<IndexEntry*>(tree.find("idx1")->data.data());
}

// Changes the plan before anything is laid out. The default is an empty function, which may not be
// called, hence the test before the call.
Bytes normal(const std::function<void(avi::MoviePlan&)>& change = {})
{
    avi::MoviePlan plan = avi::normalMovie(10);
    if (change)
        change(plan);
    return avi::movieBytes(plan);
}

// Changes the chunk tree after the idx1 has been filled in. Entries are not brought up to date
// afterwards, so a change that moves or resizes chunks has to correct them itself or accept the
// index findings.
Bytes tree(const std::function<void(Chunk&)>& change)
{
    Chunk movie = avi::buildMovie(avi::normalMovie(10));
    change(movie);
    return avi::serialize(movie);
}

// Changes the finished bytes of a 20-frame movie with both kinds of index. Values should be
// overwritten in place: inserting or removing bytes would shift what the stored sizes and offsets
// refer to.
Bytes openDml(const std::function<void(Bytes&, const avi::OpenDmlLayout&)>& change)
{
    avi::OpenDmlPlan plan;
    plan.movie = avi::normalMovie(20);
    plan.movie.streams[0].format = avi::bitmapInfoHeader(160, 120, 24, "DX50");
    avi::OpenDmlLayout layout;
    Bytes bytes = avi::openDmlBytes(plan, &layout);
    change(bytes, layout);
    return bytes;
}

// Compares at every byte position, not only at chunk starts, and gives the first match. Without a
// match it returns the size of the bytes, which must not be used as a place to write. The code
// needs at least four characters.
std::size_t find(const Bytes& bytes, std::string_view code, std::size_t from = 0)
{
    // Adding on the left keeps the unsigned arithmetic from wrapping when there are fewer than
    // four bytes.
    for (std::size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, code.data(), 4) == 0)
            return i;
    return bytes.size();
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// The movie is made only when its case runs. As codes form a set, a code found several times
// counts once, but an extra or absent code fails the case.
struct Case {
    const char* name;
    std::function<Bytes()> make;
    std::set<std::string> codes;
};

// The two sound movies expect no codes, which shows that the codes of the later cases come from
// their changes and not from the base movies.
TEST(CheckMovie, EachFixtureGivesItsCodes)
{
    const Case cases[] = {
        { "a sound movie", [] { return normal(); }, {} },
        { "a sound OpenDML movie", [] { return openDml([](Bytes&, const avi::OpenDmlLayout&) {}); }, {} },
        { "more streams declared than listed",
          [] { return normal([](avi::MoviePlan& p) { p.header.dwStreams = 3; }); }, { "read-failed" } },
        { "cut inside frame 5",
          [] {
              Chunk movie = avi::buildMovie(avi::normalMovie(10));
              // Twenty bytes take in the 8-byte chunk header and 12 bytes of the frame. The idx1
              // lies after the movie list, so it is cut off too and no-index is expected.
              return avi::truncated(avi::serialize(movie), *avi::offsetOf(movie, "00dc", 5) + 20);
          },
          { "form-past-end", "no-index", "stream-length", "avih-frames" } },
        { "bytes after the form",
          [] {
              Bytes bytes = normal();
              bytes.insert(bytes.end(), 100, 0x55);
              return bytes;
          },
          { "bytes-after-forms" } },
        { "a chunk longer than its list",
          [] {
              return tree([](Chunk& t) {
                  Chunk& last = t.find("movi")->children.back();
                  // Only the size written in the header changes. The chunk's idx1 entry keeps the
                  // true length, hence index-size-mismatch.
                  last.withSize(last.trueSize() + 100); // into the idx1
              });
          },
          { "chunk-past-list", "index-size-mismatch", "stream-length" } },
        { "the idx1 runs past the file",
          [] { return tree([](Chunk& t) { t.find("idx1")->withSize(static_cast<std::uint32_t>(t.find("idx1")->data.size() + 64)); }); },
          { "chunk-past-end" } },
        { "an odd frame without its pad byte",
          [] {
              return tree([](Chunk& t) {
                  Chunk& frame = t.find("movi")->children[4]; // video frame 2: 374 bytes, now 375
                  frame.data.push_back(1);
                  frame.withoutPad();
                  // The entry follows the frame's new length, and the loop moves entries 5 to 19
                  // by one byte, so that the index stays right and missing-pad is the only
                  // finding.
                  idx1Entries(t)[4].dwChunkLength += 1;
                  for (int e = 5; e < 20; ++e)
                      idx1Entries(t)[e].dwChunkOffset += 1; // the chunks after it lie a byte further on
              });
          },
          { "missing-pad" } },
        { "zero bytes where chunks should be",
          [] {
              return tree([](Chunk& t) {
                  // The zero id, a size field of 0 and 64 zero data bytes make 72 zero bytes in a
                  // row; the true size, 64, would have broken the run.
                  Chunk zeros = avi::chunk(std::string(4, '\0'), Bytes(64));
                  zeros.withSize(0);
                  t.find("movi")->children.push_back(zeros);
              });
          },
          { "zero-run" } },
        { "an INFO item longer than its list",
          [] {
              return tree([](Chunk& t) {
                  Chunk name = avi::chunk("INAM", { 'a', 'b', 'c', 0 });
                  name.withSize(200);
                  // The idx1 offsets count from the movie list, so putting a list in front of it
                  // does not upset them.
                  t.children.insert(t.children.begin() + 1, avi::list("INFO", { name, avi::junk(60) }));
              });
          },
          { "info-past-list" } },
        { "a short video format",
          [] { return normal([](avi::MoviePlan& p) { p.streams[0].format->resize(20); }); }, { "format-short" } },
        { "a frame rectangle of another size",
          [] { return normal([](avi::MoviePlan& p) { p.streams[0].header->rcFrame = { 0, 0, 100, 100 }; }); },
          { "frame-size-mismatch" } },
        { "no index", [] { return normal([](avi::MoviePlan& p) { p.withIndex = false; }); }, { "no-index" } },
        { "an idx1 entry past the end",
          [] { return tree([](Chunk& t) { idx1Entries(t)[19].dwChunkOffset = 10'000'000; }); },
          { "index-past-end", "unindexed-chunks" } },
        { "an idx1 entry inside a chunk",
          [] { return tree([](Chunk& t) { idx1Entries(t)[4].dwChunkOffset += 2; }); },
          { "index-not-at-chunk", "unindexed-chunks" } },
        { "an idx1 entry of another stream",
          [] { return tree([](Chunk& t) { idx1Entries(t)[3].ckid = avi::fourcc("00dc"); }); },
          { "index-wrong-stream", "unindexed-chunks" } },
        { "an idx1 entry outside the movie list",
          [] {
              // Offsets count from the movi code, which stands 8 bytes into its list, after LIST
              // and the size; hence the 8 taken off.
              return tree([](Chunk& t) {
                  // At the idx1 chunk, past the end of the movie list.
                  idx1Entries(t)[5].dwChunkOffset
                      = static_cast<DWORD>(*avi::offsetOf(t, "idx1") - *avi::offsetOf(t, "movi") - 8);
                  // A short length keeps the entry within the file, so it is outside the list but
                  // not past the end.
                  idx1Entries(t)[5].dwChunkLength = 8;
              });
          },
          { "index-outside-movi", "unindexed-chunks" } },
        { "an idx1 length that is not the chunk's",
          [] { return tree([](Chunk& t) { idx1Entries(t)[6].dwChunkLength += 3; }); }, { "index-size-mismatch" } },
        { "an idx1 shorter than the OpenDML index",
          [] {
              return openDml([](Bytes& b, const avi::OpenDmlLayout&) {
                  const std::size_t at = find(b, "idx1");
                  std::uint32_t size;
                  // The size follows the four-character id. Entries take 16 bytes, so with a size
                  // of 320 the last one starts 304 bytes into the data.
                  std::memcpy(&size, b.data() + at + 4, 4);
                  // The last entry becomes one of a list, which names no frame.
                  std::memcpy(b.data() + at + 8 + size - 16, "LIST", 4);
              });
          },
          { "idx1-opendml-count" } },
        { "idx1 and OpenDML keys that differ",
          [] {
              return openDml([](Bytes& b, const avi::OpenDmlLayout&) {
                  const std::size_t at = find(b, "idx1");
                  // Skips the 8-byte chunk header and the entry's 4-byte ckid to reach its flags.
                  put32(b, at + 8 + 4, 0); // the first frame unmarked in the idx1
              });
          },
          { "idx1-opendml-keys" } },
        { "a super index that counts wrong",
          [] {
              return openDml([](Bytes& b, const avi::OpenDmlLayout&) {
                  const std::size_t at = find(b, "indx");
                  // The chunk header takes 8 bytes, the super index's own header 24, and the
                  // entry's offset and size 12, so the field is 44 bytes from the id.
                  put32(b, at + 8 + 24 + 12, 99); // the first entry's dwDuration
              });
          },
          { "super-index-mismatch" } },
        { "a chunk no index names",
          [] {
              return tree([](Chunk& t) {
                  auto& data = t.find("idx1")->data;
                  // The two chunks themselves stay in the movie list.
                  data.resize(data.size() - 32); // the last video and audio entries
              });
          },
          { "unindexed-chunks" } },
        { "a main header that counts wrong",
          [] { return normal([](avi::MoviePlan& p) { p.header.dwTotalFrames = 12; }); }, { "avih-frames" } },
        { "a stream header that counts wrong",
          [] { return normal([](avi::MoviePlan& p) { p.streams[0].header->dwLength = 12; }); },
          { "stream-length", "durations-differ" } },
        { "an OpenDML header that counts wrong",
          [] {
              // The frame total directly follows the 8-byte chunk header; 25 contradicts the
              // movie's 20 frames.
              return openDml([](Bytes& b, const avi::OpenDmlLayout&) { put32(b, find(b, "dmlh") + 8, 25); });
          },
          { "dmlh-frames" } },
        { "empty frames", [] { return normal([](avi::MoviePlan& p) { p.frames[4].length = 0; p.frames[6].length = 0; }); },
          { "empty-frames" } },
        { "a first frame that is no keyframe",
          [] { return normal([](avi::MoviePlan& p) { p.frames[0].key = false; }); }, { "first-frame-not-key" } },
        { "audio half as long as the video",
          [] { return normal([](avi::MoviePlan& p) { p.streams[1].header->dwLength /= 2; }); },
          { "durations-differ", "stream-length" } },
        { "all audio after all video",
          [] {
              avi::MoviePlan p = avi::normalMovie(40);
              // A stable partition keeps each stream's frames in their own order, so only the
              // interleaving changes. It runs before the bytes are made, so the index describes
              // the new order.
              std::stable_partition(p.frames.begin(), p.frames.end(), [](const avi::Frame& f) { return f.stream == 0; });
              return avi::movieBytes(p);
          },
          { "interleave" } },
        { "more findings than are kept",
          [] {
              avi::MoviePlan p;
              p.header = avi::mainHeader(30, 40);
              for (int s = 0; s < 30; ++s)
                  p.streams.push_back(avi::videoStream(40));
              // Every second frame of each stream is empty: 20 in each of 30 streams, 600 of 1200
              // chunks. All are keyframes and frame 0 has data, so no finding about the first
              // frame joins in.
              for (int i = 0; i < 40; ++i)
                  for (int s = 0; s < 30; ++s)
                      p.frames.push_back({ s, "dc", i % 2 ? 0u : 100u, true });
              return avi::movieBytes(p);
          },
          { "empty-frames", "too-many-findings" } },
    };
    for (const Case& c : cases) {
        const Checked checked = check(c.make());
        EXPECT_EQ(checked.codes, c.codes) << c.name << ":\n" << checked.text;
    }
}

// Every code is explained in docs/checks.md, under its own name.
TEST(CheckMovie, EveryCodeIsDocumented)
{
    std::ifstream in(MA_SOURCE_DIR "/docs/checks.md");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty; stopping here gives one failure instead of one
    // for each code.
    ASSERT_FALSE(doc.empty());
    for (std::int16_t code = 0; code < kFindingCodeCount; ++code)
        EXPECT_NE(doc.find(std::string("| `") + FindingCodeName(code) + "` |"), std::string::npos)
            << FindingCodeName(code);
}

} // namespace
