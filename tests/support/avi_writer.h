// Builds AVI files in memory for tests, benchmarks and fuzz seeds, with full
// control over what a real writer would get right: chunk ids, length fields that
// lie, odd lengths with or without their pad byte, chunks in the wrong place, and
// files cut short.
//
//   avi::MoviePlan plan = avi::normalMovie(10);      // video + audio, 10 frames
//   plan.streams[1].format = avi::waveFormat(1, 2, 22050, 16);
//   avi::Chunk tree = avi::buildMovie(plan);
//   tree.find("hdrl")->children.insert(..., avi::junk(30));
//   avi::Bytes file = avi::serialize(tree);
//
// A chunk tree is plain data: edit it freely before serializing it.
#pragma once

#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace avi {

using Bytes = std::vector<std::uint8_t>;

// Appends little-endian values.
class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t value);
    ByteWriter& u16(std::uint16_t value);
    ByteWriter& u32(std::uint32_t value);
    ByteWriter& fourcc(std::string_view code); // exactly 4 characters
    ByteWriter& bytes(std::span<const std::uint8_t> data);
    ByteWriter& fill(std::size_t count, std::uint8_t value = 0);
    const Bytes& data() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// A four-character code as the file stores it (first character lowest).
FOURCC fourcc(std::string_view code);

struct Chunk {
    std::string id; // 4 characters: "RIFF", "LIST" or a plain chunk id
    std::string type; // form or list type of a RIFF or LIST chunk; empty otherwise
    Bytes data; // content of a plain chunk
    std::vector<Chunk> children; // content of a RIFF or LIST chunk, after the type
    std::optional<std::uint32_t> sizeField; // written instead of the true length
    bool pad = true; // whether an odd-length chunk is followed by its pad byte

    bool isContainer() const { return id == "RIFF" || id == "LIST"; }
    // Length of the data as written: the type and the children for containers.
    std::uint32_t trueSize() const;
    // The length field that is written: sizeField when set, else trueSize().
    std::uint32_t writtenSize() const;

    Chunk& withSize(std::uint32_t size);
    Chunk& withoutPad();
    Chunk& add(Chunk child);

    // Depth-first search, this chunk included: a container matches by its type,
    // a plain chunk by its id. The n-th match (from 0) or null.
    Chunk* find(std::string_view idOrType, int n = 0);
};

Chunk chunk(std::string_view id, Bytes data = {});
Chunk list(std::string_view type, std::vector<Chunk> children = {});
Chunk riff(std::string_view form, std::vector<Chunk> children = {});
Chunk junk(std::size_t length);

// The chunk (header, data, pad byte) as bytes; a sequence of top-level chunks.
Bytes serialize(const Chunk& chunk);
Bytes serialize(const std::vector<Chunk>& chunks);
// The first `length` bytes.
Bytes truncated(Bytes bytes, std::size_t length);

// Position of a chunk's header in the serialized tree of `root` (root at
// `base`), found as with Chunk::find. Null when there is no such chunk.
std::optional<std::size_t> offsetOf(const Chunk& root, std::string_view idOrType, int n = 0, std::size_t base = 0);

// Header records as the file stores them.
template <typename Record>
Bytes bytesOf(const Record& record)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(p, p + sizeof record);
}
MainAVIHeader mainHeader(std::uint32_t streams, std::uint32_t totalFrames = 0, std::uint32_t width = 160,
                         std::uint32_t height = 120, std::uint32_t microSecPerFrame = 66666);
AVIStreamHeader videoStreamHeader(std::uint32_t rate, std::uint32_t scale, std::uint32_t length,
                                  std::string_view handler = "cvid");
AVIStreamHeader audioStreamHeader(std::uint32_t samplesPerSec, std::uint32_t length, std::uint32_t sampleSize);
// A 40-byte BITMAPINFOHEADER.
Bytes bitmapInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::string_view compression);
// A WAVEFORMATEX: 16 bytes for PCM (tag 1) without extra bytes, else 18 plus `extra`.
Bytes waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample,
                 Bytes extra = {});

IndexEntry indexEntry(std::string_view ckid, std::uint32_t flags, std::uint32_t offset, std::uint32_t length);
Bytes indexBytes(std::span<const IndexEntry> entries);

struct StreamPlan {
    std::optional<AVIStreamHeader> header; // no `strh` when empty
    std::optional<Bytes> format; // no `strf` when empty
    std::vector<Chunk> extra; // further chunks of the stream list, after strh and strf
};
StreamPlan videoStream(std::uint32_t frames, std::uint32_t rate = 15, std::int32_t width = 160,
                       std::int32_t height = 120);
StreamPlan audioStream(std::uint32_t samples, std::uint32_t samplesPerSec = 11025);

// One chunk of the `movi` list: id `NNkk` for stream NN and kind kk.
struct Frame {
    int stream = 0;
    std::string kind = "dc"; // "dc", "db", "wb", "pc", …
    std::uint32_t length = 0; // data bytes, filled with a pattern
    bool key = false; // keyframe bit in the generated index entry
};

struct MoviePlan {
    MainAVIHeader header {}; // dwStreams is taken as it is: set it to lie
    std::vector<StreamPlan> streams;
    std::vector<Frame> frames;
    // The index: generated from the frames (offsets relative to the `movi`
    // type, as writers do) unless given here. No `idx1` when withIndex is false.
    std::optional<std::vector<IndexEntry>> index;
    bool withIndex = true;
};

// A movie with one video stream of `frames` frames (a keyframe every 10, the
// rest delta frames of varying size) and one audio stream with a chunk after
// every video frame.
MoviePlan normalMovie(int frames);

// The RIFF `AVI ` tree: hdrl (avih, one strl per stream), movi, idx1.
Chunk buildMovie(const MoviePlan& plan);
Bytes movieBytes(const MoviePlan& plan);

// A file in the temporary directory holding the given bytes, removed again when
// the object goes.
class TempFile {
public:
    explicit TempFile(std::span<const std::uint8_t> bytes, std::string_view suffix = ".avi");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace avi
