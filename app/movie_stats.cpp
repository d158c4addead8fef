/*
 * Goes from the analysis window to its plug-in instance, and from there to the facts and the movie
 * record, to collect the statistics. The look-ups then find a track in that result by its stream.
 */
#include "app/movie_stats.h"

#include "host/zelminfo.h"
#include "plugin/module/instance.h"
#include "plugin/report/movie_facts.h"

MovieStats movieStats(HWND window, double seconds)
{
    MovieStats stats;
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    MovieFacts* facts = instance ? InstanceOf(instance)->facts : nullptr;
    const MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    // The result then has a null record and no audio entries, and both look-ups answer null for
    // it.
    if (!facts || !movie)
        return stats;
    stats.record_ = MovieFactsStats(facts, movie, seconds);
    for (int i = 0; i < facts->audioTrackCount; ++i) {
        const AudioFigures& audio = facts->audio[i];
        AudioStats entry { audio.stream, audio.number, std::nullopt };
        // Audio of 61.5 seconds beside a movie duration of 60 gives 1.5; a zero audio rate leaves
        // the difference unset.
        if (facts->videoTrackCount > 0 && audio.rate != 0 && facts->movie.duration != 0.0)
            entry.durationDifference = audio.duration - facts->movie.duration;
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
