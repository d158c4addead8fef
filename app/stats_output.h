// Renderings of a movie's statistics (app/movie_stats.h): the "stats" objects
// of the facts' tracks and the text block --stats prints after the report.
#pragma once

#include "app/movie_stats.h"

#include <nlohmann/json.hpp>

#include <string>

using OrderedJson = nlohmann::ordered_json;

OrderedJson videoStatsJson(const VideoStats& stats);
OrderedJson audioStatsJson(const AudioStats& stats);
OrderedJson interleaveJson(const InterleaveStats& stats);

// The start of frame `number` of a stream timed by `stats`, in seconds; none
// without a rate.
std::optional<double> frameTime(const VideoStats& stats, std::int64_t number);

// The peak one-second rate in bytes a second, none without seconds.
std::optional<double> peakSecondRate(const VideoStats& stats);

// The text block: a "Statistics" heading, then the figures of each track and
// of the movie, one a line, LF line ends.
std::string statsText(const MovieStats& stats);
