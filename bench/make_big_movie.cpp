// make_big_movie: writes a valid AVI movie with a given number of index
// entries, for timing the command line against other tools on a long movie.
//
//   make_big_movie OUTPUT [ENTRIES]     (ENTRIES defaults to 1000000)
//
// Half the entries are video frames (160x120 at 25 fps, a keyframe every 25,
// 40 to 103 bytes each), half are audio chunks (8-bit mono PCM at 1000 Hz, 40
// bytes each, one per frame), so the movie is long but small: 10^6 entries make
// 5 h 33 min in 76 MB. Every chunk the index names is really in `movi`,
// so other readers see an ordinary movie. The chunks are written one by one;
// memory stays small whatever ENTRIES is.

#include "tests/support/avi_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFramesPerSecond = 25;
constexpr std::uint32_t kAudioRate = 1000;
constexpr std::uint32_t kAudioChunk = kAudioRate / kFramesPerSecond;
constexpr std::int64_t kMaxEntries = 100000000; // keeps every size below 4 GB

std::uint32_t videoLength(std::uint32_t frame)
{
    return frame % kFramesPerSecond == 0 ? 103 : 40 + (frame * 37) % 60;
}

class Output {
public:
    explicit Output(const char* path)
        : path_(path)
        , file_(std::fopen(path, "wb"))
    {
    }
    ~Output()
    {
        if (file_)
            std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    void put(const avi::Bytes& bytes)
    {
        if (file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            failed_ = true;
    }
    bool finish()
    {
        bool closed = file_ && std::fclose(file_) == 0;
        file_ = nullptr;
        return closed && !failed_;
    }

private:
    std::string path_;
    std::FILE* file_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::int64_t entries = 1000000;
    if (argc == 3) {
        char* end = nullptr;
        entries = std::strtoll(argv[2], &end, 10);
        if (*end != '\0' || entries < 2 || entries > kMaxEntries) {
            std::fprintf(stderr, "make_big_movie: %s: ENTRIES must be 2 to %lld\n", argv[2],
                         static_cast<long long>(kMaxEntries));
            return 1;
        }
    } else if (argc != 2) {
        std::fprintf(stderr, "Usage: make_big_movie OUTPUT [ENTRIES]\n");
        return 1;
    }
    const auto frames = static_cast<std::uint32_t>(entries / 2);

    std::uint32_t moviBytes = 4; // the list type
    std::uint32_t videoBytes = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::uint32_t length = videoLength(i);
        videoBytes += length;
        moviBytes += 8 + length + (length & 1) + 8 + kAudioChunk;
    }
    const std::uint32_t indexBytes = frames * 2 * 16;

    avi::MoviePlan plan;
    plan.header = avi::mainHeader(2, frames, 160, 120, 1000000 / kFramesPerSecond);
    plan.header.dwMaxBytesPerSec = (videoBytes / frames + kAudioChunk) * kFramesPerSecond;
    plan.streams = { avi::videoStream(frames, kFramesPerSecond), avi::audioStream(frames * kAudioChunk, kAudioRate) };
    plan.streams[1].format = avi::waveFormat(1, 1, kAudioRate, 8);
    plan.withIndex = false;
    avi::Chunk tree = avi::buildMovie(plan);
    avi::Chunk* movi = tree.find("movi");
    const std::uint32_t emptyMovi = movi->trueSize();
    movi->withSize(moviBytes);
    tree.withSize(tree.trueSize() - emptyMovi + moviBytes + 8 + indexBytes);

    Output out(argv[1]);
    if (!out.isOpen()) {
        std::fprintf(stderr, "make_big_movie: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    out.put(avi::serialize(tree));

    constexpr std::uint32_t kFramesPerPiece = 4096;
    const avi::Bytes audio(kAudioChunk, 0x80);
    std::uint32_t offset = 4;
    std::vector<IndexEntry> index;
    index.reserve(static_cast<std::size_t>(frames) * 2);
    for (std::uint32_t first = 0; first < frames; first += kFramesPerPiece) {
        avi::ByteWriter piece;
        for (std::uint32_t i = first; i < frames && i < first + kFramesPerPiece; ++i) {
            std::uint32_t length = videoLength(i);
            bool key = i % kFramesPerSecond == 0;
            piece.fourcc("00dc").u32(length).fill(length, static_cast<std::uint8_t>(i)).fill(length & 1);
            index.push_back(avi::indexEntry("00dc", key ? AVIIF_KEYFRAME : 0, offset, length));
            offset += 8 + length + (length & 1);
            piece.fourcc("01wb").u32(kAudioChunk).bytes(audio);
            index.push_back(avi::indexEntry("01wb", AVIIF_KEYFRAME, offset, kAudioChunk));
            offset += 8 + kAudioChunk;
        }
        out.put(piece.data());
    }
    avi::ByteWriter indexHeader;
    indexHeader.fourcc("idx1").u32(indexBytes);
    out.put(indexHeader.data());
    out.put(avi::indexBytes(index));
    if (!out.finish()) {
        std::fprintf(stderr, "make_big_movie: %s: cannot write the movie\n", argv[1]);
        return 1;
    }
    return 0;
}
