// Reading a movie's headers and index and counting its streams,
// against the floor of one plain read() of the index bytes into fresh memory.
// Movies of 10^4 to 10^7 index entries in two streams, written once into the
// temporary directory; the first iteration leaves them in the page cache.

#include "host/zelminfo.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "tests/support/avi_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct BenchMovie {
    std::string path;
    std::size_t indexOffset = 0; // of the idx1 data
    std::size_t indexSize = 0;
    ~BenchMovie() { std::remove(path.c_str()); }
};

// A movie with two streams whose index alternates between a video frame (a
// keyframe every 15) and an audio chunk. The idx1 chunk is written in pieces so
// that the largest movie never needs its index in memory twice. The chunks it
// names are holes of a sparse file, which ends where the last one does, so
// that the file holds every chunk its index names (offsets wrap at 4 GB as
// 32-bit offsets do).
std::unique_ptr<BenchMovie> writeMovie(std::int64_t entries)
{
    avi::MoviePlan plan = avi::normalMovie(1);
    plan.frames.clear();
    plan.withIndex = false;
    avi::Chunk tree = avi::buildMovie(plan);
    const auto indexSize = static_cast<std::uint32_t>(entries * 16);
    tree.withSize(tree.trueSize() + 8 + indexSize);
    avi::Bytes head = avi::serialize(tree);
    avi::ByteWriter indexHeader;
    indexHeader.fourcc("idx1").u32(indexSize);
    head.insert(head.end(), indexHeader.data().begin(), indexHeader.data().end());

    auto movie = std::make_unique<BenchMovie>();
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/read_movie_bench_XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create the benchmark movie");
    movie->path = pattern;
    movie->indexOffset = head.size();
    movie->indexSize = indexSize;

    auto put = [fd](const avi::Bytes& bytes) {
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write the benchmark movie");
    };
    put(head);
    const std::uint64_t movieType = *avi::offsetOf(tree, "movi") + 8;
    std::uint64_t furthest = 0;
    constexpr std::int64_t kPiece = 65536;
    std::uint32_t offset = 4;
    for (std::int64_t first = 0; first < entries; first += kPiece) {
        avi::ByteWriter piece;
        for (std::int64_t i = first; i < entries && i < first + kPiece; ++i) {
            const bool video = i % 2 == 0;
            const std::uint32_t length = video ? 1000 + static_cast<std::uint32_t>(i % 777) : 735;
            const bool key = !video || (i / 2) % 15 == 0;
            piece.fourcc(video ? "00dc" : "01wb").u32(key ? AVIIF_KEYFRAME : 0).u32(offset).u32(length);
            furthest = std::max(furthest, movieType + offset + 8 + length);
            offset += 8 + length;
        }
        put(piece.data());
    }
    if (static_cast<std::uint64_t>(lseek(fd, 0, SEEK_END)) < furthest && ftruncate(fd, static_cast<off_t>(furthest)) != 0)
        throw std::runtime_error("cannot extend the benchmark movie");
    close(fd);
    return movie;
}

const BenchMovie& movieOf(std::int64_t entries)
{
    static std::map<std::int64_t, std::unique_ptr<BenchMovie>> movies;
    auto& movie = movies[entries];
    if (!movie)
        movie = writeMovie(entries);
    return *movie;
}

void ReadMovieAndScanStreams(benchmark::State& state)
{
    const BenchMovie& file = movieOf(state.range(0));
    MovieRef movie = HostOpenMovie(file.path.c_str(), 0, 0, kMovieFileTypeAvi);
    MovieRecord record {};
    for (auto _ : state) {
        if (ReadMovie(movie, &record) != kReadMovieOk) {
            state.SkipWithError("the movie could not be read");
            break;
        }
        const std::int16_t streams[] = { 0, 1 };
        IndexCounts counts[2];
        CountIndexStreams(record.index, streams, 2, 1, counts);
        benchmark::DoNotOptimize(counts);
        ReleaseMovie(&record);
    }
    HostCloseMovie(movie);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.indexSize));
}

// The two streams of an index already read counted one walk each, as the
// index was once counted, or together in one walk, as the report counts them.
void CountStreams(benchmark::State& state)
{
    const BenchMovie& file = movieOf(state.range(0));
    MovieRef movie = HostOpenMovie(file.path.c_str(), 0, 0, kMovieFileTypeAvi);
    MovieRecord record {};
    if (ReadMovie(movie, &record) != kReadMovieOk)
        state.SkipWithError("the movie could not be read");
    const std::int16_t streams[] = { 0, 1 };
    for (auto _ : state) {
        IndexCounts counts[2];
        if (state.range(1) == 0) {
            CountIndexStream(record.index, 0, 1, &counts[0]);
            CountIndexStream(record.index, 1, 1, &counts[1]);
        } else {
            CountIndexStreams(record.index, streams, 2, 1, counts);
        }
        benchmark::DoNotOptimize(counts);
    }
    ReleaseMovie(&record);
    HostCloseMovie(movie);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.indexSize));
}

// The floor: the index bytes read into freshly allocated memory with one read().
void ReadIndexBytesOnly(benchmark::State& state)
{
    const BenchMovie& file = movieOf(state.range(0));
    for (auto _ : state) {
        int fd = open(file.path.c_str(), O_RDONLY);
        char* buffer = static_cast<char*>(std::malloc(file.indexSize));
        const ssize_t got = pread(fd, buffer, file.indexSize, static_cast<off_t>(file.indexOffset));
        benchmark::DoNotOptimize(buffer);
        close(fd);
        std::free(buffer);
        if (got != static_cast<ssize_t>(file.indexSize)) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.indexSize));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ReadMovieAndScanStreams)->Apply(Sizes);
BENCHMARK(ReadIndexBytesOnly)->Apply(Sizes);
BENCHMARK(CountStreams)->ArgNames({ "entries", "together" })->Args({ 10000000, 0 })->Args({ 10000000, 1 })->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
