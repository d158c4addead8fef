// The statistics of one movie, worked out once from the plug-in's record of
// it (plugin/stats) and rendered by --json ("stats" in each track), --stats
// (the text block after the report) and --csv. What each figure means is
// written in docs/statistics.md.
#pragma once

#include "plugin/movie/movie_record.h"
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

class MovieStats {
public:
    MovieStats() = default;
    ~MovieStats();
    MovieStats(MovieStats&& other) noexcept;
    MovieStats& operator=(MovieStats&& other) noexcept;
    MovieStats(const MovieStats&) = delete;
    MovieStats& operator=(const MovieStats&) = delete;

    // The plug-in's record, or null when none could be made.
    const MovieStatsRecord* record() const { return record_; }
    std::vector<AudioStats> audio; // the report's audio tracks, in its order

    friend MovieStats movieStats(MovieRecord* movie, double window);

private:
    MovieStatsRecord* record_ = nullptr; // a host block of our own
};

// The statistics of `movie` with a sliding window of `window` seconds.
MovieStats movieStats(MovieRecord* movie, double window);

// The statistics of the track in slot `stream`, or null.
const VideoStats* videoStatsOf(const MovieStats& stats, int stream);
const AudioStats* audioStatsOf(const MovieStats& stats, int stream);
