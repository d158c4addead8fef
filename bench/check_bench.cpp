// `--check` against its floors: on a 4 GB OpenDML capture (a sparse file of
// 10^6 chunks of a few kilobytes, its standard indexes at the end of each
// form) the check against one sequential read of the pages that hold the
// chunk headers and the indexes; on a movie of 10^6 idx1 entries the check
// against the report's own work (reading the movie and counting its
// streams). Goals: within 2x and 3x.

#include "host/zelminfo.h"
#include "plugin/check/check_movie.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "tests/support/opendml_writer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct BenchFile {
    std::string path;
    std::vector<std::uint64_t> pages; // the pages a walk of the headers reads, in order
    ~BenchFile() { std::remove(path.c_str()); }
};

std::string temporaryPath()
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/check_bench_XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a benchmark movie");
    close(fd);
    return pattern;
}

avi::OpenDmlPlan planOf(std::uint32_t frames, std::uint32_t videoBytes, std::uint32_t audioBytes)
{
    avi::OpenDmlPlan plan;
    plan.movie.header = avi::mainHeader(2, frames);
    plan.movie.streams = { avi::videoStream(frames, 25), avi::audioStream(frames * audioBytes, 11025) };
    plan.movie.frames.reserve(std::size_t { frames } * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        plan.movie.frames.push_back({ 0, "dc", videoBytes + (i % 3) * 2, i % 15 == 0 });
        plan.movie.frames.push_back({ 1, "wb", audioBytes, true });
    }
    return plan;
}

// 500,000 frames of 6 KB and audio chunks of 2 KB: 4 GB in 1 GB forms.
const BenchFile& capture()
{
    static std::unique_ptr<BenchFile> file;
    if (file)
        return *file;
    file = std::make_unique<BenchFile>();
    file->path = temporaryPath();
    avi::OpenDmlPlan plan = planOf(500'000, 6000, 2000);
    plan.withIdx1 = false;
    avi::OpenDmlLayout layout;
    if (!avi::writeSparseOpenDml(file->path, plan, &layout))
        throw std::runtime_error("cannot write a sparse benchmark movie");
    for (std::uint64_t position : layout.chunkPositions) {
        const std::uint64_t page = position & ~std::uint64_t { 4095 };
        if (file->pages.empty() || file->pages.back() != page)
            file->pages.push_back(page);
    }
    // The first read of a hole of a sparse file costs the kernel a page of
    // its cache: the whole file is read once, so that every benchmark finds
    // it cached.
    int fd = open(file->path.c_str(), O_RDONLY);
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    while (read(fd, buffer.get(), 1 << 20) > 0) { }
    close(fd);
    return *file;
}

// 500,000 video and 500,000 audio chunks of a few bytes, one idx1.
const BenchFile& indexed()
{
    static std::unique_ptr<BenchFile> file;
    if (file)
        return *file;
    file = std::make_unique<BenchFile>();
    file->path = temporaryPath();
    avi::OpenDmlPlan plan = planOf(500'000, 4, 2);
    plan.formLimit = ~std::uint64_t { 0 };
    const avi::Bytes bytes = avi::openDmlBytes(plan);
    // Only the idx1: the OpenDML indexes are renamed where they stand.
    avi::Bytes copy = bytes;
    for (std::size_t i = 0; i + 4 <= copy.size(); ++i)
        for (const char* id : { "indx", "ix00", "ix01" })
            if (std::memcmp(copy.data() + i, id, 4) == 0)
                std::memcpy(copy.data() + i, "JUNK", 4);
    int fd = open(file->path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || write(fd, copy.data(), copy.size()) != static_cast<ssize_t>(copy.size()))
        throw std::runtime_error("cannot write a benchmark movie");
    close(fd);
    return *file;
}

void checkOnce(benchmark::State& state, MovieRef movie)
{
    MovieRecord record {};
    ReadMovie(movie, &record);
    FindingList findings {};
    if (CheckMovie(movie, &record, &findings) != kReadMovieOk)
        state.SkipWithError("the check stopped");
    benchmark::DoNotOptimize(findings.count);
    ReleaseFindings(&findings);
    ReleaseMovie(&record);
}

void BM_CheckCapture4GB(benchmark::State& state)
{
    MovieRef movie = HostOpenMovie(capture().path.c_str(), 0, 0, kMovieFileTypeAvi);
    for (auto _ : state)
        checkOnce(state, movie);
    HostCloseMovie(movie);
}
BENCHMARK(BM_CheckCapture4GB)->Unit(benchmark::kMillisecond);

// Of which the read of the movie, the check needs first (the report's work).
void BM_ReadCapture4GB(benchmark::State& state)
{
    MovieRef movie = HostOpenMovie(capture().path.c_str(), 0, 0, kMovieFileTypeAvi);
    for (auto _ : state) {
        MovieRecord record {};
        ReadMovie(movie, &record);
        benchmark::DoNotOptimize(record.index);
        ReleaseMovie(&record);
    }
    HostCloseMovie(movie);
}
BENCHMARK(BM_ReadCapture4GB)->Unit(benchmark::kMillisecond);

// The floor: every page holding a chunk header read once, in file order, runs
// of adjacent pages in reads of up to a megabyte.
void BM_ReadCaptureHeaderPages(benchmark::State& state)
{
    const BenchFile& file = capture();
    constexpr std::size_t kBuffer = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    for (auto _ : state) {
        int fd = open(file.path.c_str(), O_RDONLY);
        for (std::size_t run = 0; run < file.pages.size();) {
            std::size_t end = run + 1;
            while (end < file.pages.size() && file.pages[end] == file.pages[end - 1] + 4096
                   && (end - run) * 4096 < kBuffer)
                ++end;
            benchmark::DoNotOptimize(pread(fd, buffer.get(), (end - run) * 4096, static_cast<off_t>(file.pages[run])));
            run = end;
        }
        close(fd);
    }
}
BENCHMARK(BM_ReadCaptureHeaderPages)->Unit(benchmark::kMillisecond);

void BM_CheckIdx1Million(benchmark::State& state)
{
    MovieRef movie = HostOpenMovie(indexed().path.c_str(), 0, 0, kMovieFileTypeAvi);
    for (auto _ : state)
        checkOnce(state, movie);
    HostCloseMovie(movie);
}
BENCHMARK(BM_CheckIdx1Million)->Unit(benchmark::kMillisecond);

// The report's work on the same movie: the read and the counts of each stream.
void BM_ReportIdx1Million(benchmark::State& state)
{
    MovieRef movie = HostOpenMovie(indexed().path.c_str(), 0, 0, kMovieFileTypeAvi);
    for (auto _ : state) {
        MovieRecord record {};
        ReadMovie(movie, &record);
        IndexCounts video;
        IndexCounts audio;
        CountIndexStream(record.index, 0, 1, &video);
        CountIndexStream(record.index, 1, 0, &audio);
        benchmark::DoNotOptimize(video.byteTotal + audio.byteTotal);
        ReleaseMovie(&record);
    }
    HostCloseMovie(movie);
}
BENCHMARK(BM_ReportIdx1Million)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
