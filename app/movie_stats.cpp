#include "app/movie_stats.h"

#include "plugin/movie/movie_streams.h"
#include "plugin/report/report_figures.h"

#include <utility>

MovieStats::~MovieStats()
{
    for (VideoStats& stats : video)
        DisposeVideoStats(&stats);
}

MovieStats::MovieStats(MovieStats&& other) noexcept
    : video(std::move(other.video))
    , audio(std::move(other.audio))
    , interleave(other.interleave)
    , complete(other.complete)
{
    other.video.clear();
}

MovieStats& MovieStats::operator=(MovieStats&& other) noexcept
{
    if (this != &other) {
        for (VideoStats& stats : video)
            DisposeVideoStats(&stats);
        video = std::move(other.video);
        other.video.clear();
        audio = std::move(other.audio);
        interleave = other.interleave;
        complete = other.complete;
    }
    return *this;
}

MovieStats movieStats(MovieRecord* movie, double window)
{
    MovieStats stats;
    MovieFigures figures;
    ComputeMovieFigures(movie, &figures);
    const int count = ReportStreamCount(movie);
    // The same tracks as the report shows: every video stream when there is
    // one, every audio stream when one of them has a length.
    for (int i = 0; i < count && figures.firstVideo != -1; ++i) {
        if (!StreamIsOfType(movie, i, streamtypeVIDEO))
            continue;
        VideoStats video;
        if (ComputeVideoStats(movie, i, window, &video) != kStatsOk)
            stats.complete = false;
        stats.video.push_back(video);
    }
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
    if (figures.firstVideo != -1 && figures.firstAudio != -1)
        ComputeInterleave(movie, figures.firstVideo, figures.firstAudio, &stats.interleave);
    return stats;
}

const VideoStats* videoStatsOf(const MovieStats& stats, int stream)
{
    for (const VideoStats& video : stats.video)
        if (video.stream == stream)
            return &video;
    return nullptr;
}

const AudioStats* audioStatsOf(const MovieStats& stats, int stream)
{
    for (const AudioStats& audio : stats.audio)
        if (audio.stream == stream)
            return &audio;
    return nullptr;
}
