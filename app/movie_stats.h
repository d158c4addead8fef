// The statistics of one movie as the command line renders them: the
// plug-in's record kept with the movie's facts (plugin/report/movie_facts.h,
// plugin/stats), and what each audio track's figures give beside it. They
// are rendered by --json ("stats" in each track), --stats (the text block
// after the report) and --csv. What each figure means is written in
// docs/statistics.md.
#pragma once

#include "platform/types.h"
#include "plugin/stats/track_stats.h"

#include <optional>
#include <vector>

inline constexpr double kDefaultStatsWindow = 1.0;

struct AudioStats {
    int stream = 0;
    int number = 0; // 1 for the first audio track, as the report numbers them
    // Seconds the track lasts beyond the video's (negative: shorter), both as
    // the report gives them; none without video or without a duration.
    std::optional<double> durationDifference;
};

struct MovieStats {
    // The plug-in's record, held by the movie's facts; null when none could
    // be made.
    const MovieStatsRecord* record() const { return record_; }
    const MovieStatsRecord* record_ = nullptr;
    std::vector<AudioStats> audio; // the report's audio tracks, in its order
};

// The statistics of the movie the analysis window `window` reports on, with
// a sliding window of `seconds`: worked out once, on the first request.
MovieStats movieStats(HWND window, double seconds);

// The statistics of the track in slot `stream`, or null.
const VideoStats* videoStatsOf(const MovieStats& stats, int stream);
const AudioStats* audioStatsOf(const MovieStats& stats, int stream);
