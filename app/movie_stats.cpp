#include "app/movie_stats.h"

#include "host/zelminfo.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/report/report_figures.h"

#include <utility>

namespace {

void release(MovieStatsRecord*& record)
{
    if (record) {
        DisposeMovieStats(record);
        HostDisposePtr(reinterpret_cast<Ptr>(record));
    }
    record = nullptr;
}

} // namespace

MovieStats::~MovieStats()
{
    release(record_);
}

MovieStats::MovieStats(MovieStats&& other) noexcept
    : audio(std::move(other.audio))
    , record_(std::exchange(other.record_, nullptr))
{
}

MovieStats& MovieStats::operator=(MovieStats&& other) noexcept
{
    if (this != &other) {
        release(record_);
        record_ = std::exchange(other.record_, nullptr);
        audio = std::move(other.audio);
    }
    return *this;
}

MovieStats movieStats(MovieRecord* movie, double window)
{
    MovieStats stats;
    stats.record_ = reinterpret_cast<MovieStatsRecord*>(HostNewPtr(sizeof(MovieStatsRecord)));
    if (stats.record_)
        ComputeMovieStats(movie, window, stats.record_);
    MovieFigures figures;
    ComputeMovieFigures(movie, &figures);
    const int count = ReportStreamCount(movie);
    int audioNumber = 0;
    for (int i = 0; i < count && figures.firstAudio != -1; ++i) {
        if (!StreamIsOfType(movie, i, streamtypeAUDIO))
            continue;
        AudioFigures audio;
        ComputeAudioFigures(movie, i, ++audioNumber, &audio);
        AudioStats entry { i, audioNumber, std::nullopt };
        if (figures.firstVideo != -1 && audio.rate != 0 && figures.duration != 0.0)
            entry.durationDifference = audio.duration - figures.duration;
        stats.audio.push_back(entry);
    }
    return stats;
}

const VideoStats* videoStatsOf(const MovieStats& stats, int stream)
{
    return stats.record() ? VideoStatsOf(stats.record(), stream) : nullptr;
}

const AudioStats* audioStatsOf(const MovieStats& stats, int stream)
{
    for (const AudioStats& audio : stats.audio)
        if (audio.stream == stream)
            return &audio;
    return nullptr;
}
