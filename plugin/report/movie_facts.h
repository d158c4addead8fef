// The facts of one movie, worked out once after it is read and held by its
// analysis window's InstanceRecord. The report, the graph's average line, the
// window's Data Rate button and the command line's JSON are renderings of this
// one record; none of them computes a figure of its own.
#pragma once

#include "plugin/check/findings.h"
#include "plugin/movie/movie_record.h"
#include "plugin/report/report_figures.h"
#include "plugin/stats/track_stats.h"

#include <cstdint>

struct MovieFacts {
    MovieFigures movie; // its size, data rate, duration and track counts
    std::int16_t indexSource; // one of the kIndex… values, as the reader left it
    std::int16_t hasIndex; // 1 when the reader kept an index
    std::int16_t hasVideo; // 1 when the movie has a video track: the graph has something to show
    // The bytes the file's forms and index claim: beyond movie.fileSize the
    // file was cut short.
    std::uint64_t claimedLength;
    // The tracks the report shows, in stream order: every video stream when
    // there is one, every audio stream when one of them has a length.
    std::int16_t videoTrackCount;
    std::int16_t audioTrackCount;
    VideoFigures video[kMaxStreams];
    AudioFigures audio[kMaxStreams];
    // Figures of later renderings belong here too, each worked out once.
    // The findings of the movie's check, which walks the whole file: worked
    // out once, by CheckMovieFacts, only when they are asked for.
    std::int16_t checked;
    FindingList findings;
    // The statistics cost a pass over the index a track, so they are worked
    // out on their first request (MovieFactsStats) and kept; a fixed host
    // block, null until then.
    MovieStatsRecord* stats;
};

// Works out every fact of a read movie. It asks the codec managers; it needs
// no resources and changes nothing in the record.
void ComputeMovieFacts(const MovieRecord* movie, MovieFacts* facts);

// A new facts record in a fixed host block, computed from the movie; null when
// the block cannot be had. DisposeMovieFacts gives it back (null is fine).
MovieFacts* NewMovieFacts(const MovieRecord* movie);
void DisposeMovieFacts(MovieFacts* facts);

// The statistics of the movie, worked out with a sliding window of `window`
// seconds on the first call and kept with the facts; later calls give the
// same record. Null when its block cannot be had.
const MovieStatsRecord* MovieFactsStats(MovieFacts* facts, const MovieRecord* movie, double window);

// Adds the findings of the check of the movie `movie` was read from, unless
// they are there already.
void CheckMovieFacts(MovieFacts* facts, MovieRef movieRef, const MovieRecord* movie);
