// Movies whose index is not an idx1: the report's counts and the graph's
// series of a movie of 10^7 index entries held in OpenDML indexes, against the
// same movie read through its idx1; and the walk of the chunk headers of a
// movie of 10^6 chunks without an index, against one sequential read of the
// pages that hold those headers. The movies are written once into the
// temporary directory; the first iteration leaves them in the page cache.

#include "plugin/graph/rate_series.h"
#include "host/zelminfo.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "plugin/module/instance.h"
#include "tests/support/opendml_writer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct BenchFile {
    std::string path;
    std::vector<std::uint64_t> headerPages; // first byte of each page holding a chunk header
    ~BenchFile() { std::remove(path.c_str()); }
};

std::string temporaryPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a benchmark movie");
    close(fd);
    return pattern;
}

void writeAll(const std::string& path, const avi::Bytes& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write a benchmark movie");
    close(fd);
}

// Renames every chunk `from` to `to`, so that one file can stand for the
// movie read through either of its indexes.
void rename(avi::Bytes& bytes, const char* from, const char* to, std::uint64_t startAt)
{
    for (std::size_t i = startAt; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, from, 4) == 0)
            std::memcpy(bytes.data() + i, to, 4);
}

// `entries` chunks, video and audio in turn, a keyframe every 15 frames; the
// chunks are a few bytes long, so the file is mostly headers and indexes.
avi::OpenDmlPlan planOf(std::int64_t entries)
{
    avi::OpenDmlPlan plan;
    const auto frames = static_cast<std::uint32_t>(entries / 2);
    plan.movie.header = avi::mainHeader(2, frames);
    plan.movie.streams = { avi::videoStream(frames, 25), avi::audioStream(frames * 441, 11025) };
    plan.movie.frames.reserve(static_cast<std::size_t>(entries));
    for (std::uint32_t i = 0; i < frames; ++i) {
        plan.movie.frames.push_back({ 0, "dc", 4 + (i % 3) * 2, i % 15 == 0 });
        plan.movie.frames.push_back({ 1, "wb", 2, true });
    }
    plan.formLimit = ~std::uint64_t { 0 }; // one form: an idx1 can cover all of it
    return plan;
}

enum class IndexKind { Idx1, OpenDml, None, NoneLargeChunks };

const BenchFile& movieOf(std::int64_t entries, IndexKind kind)
{
    static std::map<std::pair<std::int64_t, IndexKind>, std::unique_ptr<BenchFile>> movies;
    auto& file = movies[{ entries, kind }];
    if (file)
        return *file;
    file = std::make_unique<BenchFile>();
    file->path = temporaryPath("whole_movie_bench");
    avi::OpenDmlPlan plan = planOf(entries);
    plan.withIdx1 = kind == IndexKind::Idx1;
    avi::OpenDmlLayout layout;
    if (kind == IndexKind::NoneLargeChunks) {
        // Frames of 6 KB and audio chunks of 2 KB: about one header a page, in
        // a sparse file of 4 GB. Without `indx` chunks the walk is all there is.
        for (avi::Frame& frame : plan.movie.frames)
            frame.length = frame.stream == 0 ? 6000 : 2000;
        plan.withIdx1 = false;
        plan.formLimit = std::uint64_t { 1 } << 30;
        plan.superIndexSlots = 1;
        if (!avi::writeSparseOpenDml(file->path, plan, &layout))
            throw std::runtime_error("cannot write a sparse benchmark movie");
        int fd = open(file->path.c_str(), O_RDWR);
        // No OpenDML index: the super indexes are renamed where they stand.
        char header[4];
        for (off_t at = 0; at < 4096; ++at)
            if (pread(fd, header, 4, at) == 4 && std::memcmp(header, "indx", 4) == 0)
                pwrite(fd, "JUNK", 4, at);
        close(fd);
        for (std::uint64_t position : layout.chunkPositions) {
            const std::uint64_t page = position & ~std::uint64_t { 4095 };
            if (file->headerPages.empty() || file->headerPages.back() != page)
                file->headerPages.push_back(page);
        }
        return *file;
    }
    avi::Bytes bytes = avi::openDmlBytes(plan, &layout);
    if (kind != IndexKind::OpenDml)
        rename(bytes, "indx", "JUNK", 0);
    if (kind == IndexKind::None)
        rename(bytes, "ix0", "JUNK", layout.firstIndexChunk);
    for (std::uint64_t position : layout.chunkPositions) {
        const std::uint64_t page = position & ~std::uint64_t { 4095 };
        if (file->headerPages.empty() || file->headerPages.back() != page)
            file->headerPages.push_back(page);
    }
    writeAll(file->path, bytes);
    return *file;
}

// What the report and the graph do with the index: read the movie, count
// each stream, build the series.
void ReportAndGraph(benchmark::State& state, IndexKind kind)
{
    const BenchFile& file = movieOf(state.range(0), kind);
    MovieRef movie = HostOpenMovie(file.path.c_str(), 0, 0, kMovieFileTypeAvi);
    for (auto _ : state) {
        MovieRecord record {};
        if (ReadMovie(movie, &record) != kReadMovieOk) {
            state.SkipWithError("the movie could not be read");
            break;
        }
        IndexCounts video;
        IndexCounts audio;
        CountIndexStream(record.index, 0, 1, &video);
        CountIndexStream(record.index, 1, 0, &audio);
        benchmark::DoNotOptimize(video.byteTotal + audio.byteTotal);
        Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
        InstanceOf(instance)->movieRecord = &record;
        Handle graph = HostNewClearHandle(sizeof(GraphRecord));
        GraphOf(graph)->instance = instance;
        BuildRateSeries(graph);
        benchmark::DoNotOptimize(GraphOf(graph)->frameCount);
        HostDisposePtr(GraphOf(graph)->series);
        HostDisposeHandle(graph);
        HostDisposeHandle(instance);
        ReleaseMovie(&record);
    }
    HostCloseMovie(movie);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReportAndGraphIdx1(benchmark::State& state)
{
    ReportAndGraph(state, IndexKind::Idx1);
}
void BM_ReportAndGraphOpenDml(benchmark::State& state)
{
    ReportAndGraph(state, IndexKind::OpenDml);
}
BENCHMARK(BM_ReportAndGraphIdx1)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportAndGraphOpenDml)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The reader on a movie without an index: it walks the chunk headers. Range
// 1 chooses chunks of a few bytes (0) or of a few kilobytes (1).
IndexKind walkKind(const benchmark::State& state)
{
    return state.range(1) == 0 ? IndexKind::None : IndexKind::NoneLargeChunks;
}

void BM_ReadMovieWithoutIndex(benchmark::State& state)
{
    const BenchFile& file = movieOf(state.range(0), walkKind(state));
    MovieRef movie = HostOpenMovie(file.path.c_str(), 0, 0, kMovieFileTypeAvi);
    for (auto _ : state) {
        MovieRecord record {};
        if (ReadMovie(movie, &record) != kReadMovieOk || record.indexSource != kIndexFromChunks) {
            state.SkipWithError("the movie was not walked");
            break;
        }
        benchmark::DoNotOptimize(record.index);
        ReleaseMovie(&record);
    }
    HostCloseMovie(movie);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadMovieWithoutIndex)->Args({ 1'000'000, 0 })->Args({ 1'000'000, 1 })->Unit(benchmark::kMillisecond);

// The floor of the walk: every page that holds a chunk header read once, in
// file order, each run of adjacent pages in reads of up to a megabyte into one
// buffer (for small chunks the run is the whole list).
void BM_ReadHeaderPages(benchmark::State& state)
{
    const BenchFile& file = movieOf(state.range(0), walkKind(state));
    constexpr std::size_t kBuffer = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    for (auto _ : state) {
        int fd = open(file.path.c_str(), O_RDONLY);
        for (std::size_t run = 0; run < file.headerPages.size();) {
            std::size_t end = run + 1;
            while (end < file.headerPages.size() && file.headerPages[end] == file.headerPages[end - 1] + 4096
                   && (end - run) * 4096 < kBuffer)
                ++end;
            benchmark::DoNotOptimize(
                pread(fd, buffer.get(), (end - run) * 4096, static_cast<off_t>(file.headerPages[run])));
            run = end;
        }
        close(fd);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadHeaderPages)->Args({ 1'000'000, 0 })->Args({ 1'000'000, 1 })->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
