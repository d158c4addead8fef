// Statistics of a movie's tracks worked out from the index alone: data rates
// over calendar seconds and over a sliding window, the largest and smallest
// frames, keyframe intervals, empty frames and their runs, and how far audio
// and video lie apart in the file. Plain records; the front ends render them.
//
// Times are a chunk's place in its stream over the stream's rate: frame n of a
// video stream starts at n * dwScale / dwRate seconds (dwStart is not added,
// as the graph does not add it). Byte figures are the chunks' own lengths as
// the index gives them, without chunk headers or what lies between chunks.
#pragma once

#include "host/zelminfo.h"
#include "plugin/movie/movie_record.h"

#include <cstdint>

inline constexpr std::int16_t kStatsOk = 0;
inline constexpr std::int16_t kStatsOutOfMemory = 6; // a block for the keyframe intervals or runs failed

// One frame picked out by a figure: its number in its stream, the position of
// its chunk in the file and its length.
struct StatsFrame {
    std::int32_t number;
    std::uint64_t offset;
    std::uint32_t size;
};

// A run of consecutive empty frames (length 0) of a video stream.
struct EmptyRun {
    std::int32_t start; // number of its first frame
    std::int32_t length; // frames
};

// Statistics of one video stream. A figure whose `has…` field is 0 has no
// value (a stream without a rate has no seconds, one keyframe no interval).
struct VideoStats {
    int stream;
    std::uint32_t scale; // dwScale and dwRate: a frame lasts scale / rate seconds
    std::uint32_t rate;
    std::int32_t frames; // index entries of the stream
    std::int32_t dataFrames; // of them not empty

    // Calendar seconds: second s holds the frames that start in [s, s + 1).
    // The peak is over every second holding a frame, the last one too; the
    // lowest and the fewest frames over the whole seconds only (those that
    // end before the stream does), since a last second cut short is no
    // lower rate.
    std::int16_t hasSeconds;
    std::uint64_t peakSecondBytes;
    std::int64_t peakSecond; // first second with the peak
    std::int16_t hasWholeSecond;
    std::uint64_t lowestSecondBytes;
    std::int64_t lowestSecond;
    std::int32_t fewestDataFrames; // frames with data in the second that has fewest
    std::int64_t fewestDataFramesSecond;

    // The sliding window: every run of windowFrames frames (the frames whose
    // start lies in [t, t + window) for a frame starting at t); the peak is
    // its bytes over the window's seconds.
    double window; // seconds
    std::int32_t windowFrames; // ceil(window * rate / scale), at most the stream's frames
    std::uint64_t peakWindowBytes;
    std::int32_t peakWindowStart; // number of its first frame

    std::int16_t hasDataFrames;
    StatsFrame largest; // the first of the largest non-empty frames
    StatsFrame smallest; // the first of the smallest non-empty frames

    // Keyframe intervals: frames from one keyframe (not empty, flagged) to the
    // next, empty frames between them counted, so a stream of n keyframes has
    // n - 1 intervals; the frames after the last keyframe are no interval.
    std::int32_t keyFrames;
    std::int32_t intervals;
    std::int32_t shortestInterval;
    std::int32_t longestInterval;
    std::int32_t longestIntervalStart; // the keyframe that starts the first longest
    double meanInterval;
    double medianInterval; // the middle one, or the mean of the two middle ones
    std::int16_t hasMedian; // 0 when the block of intervals could not be had

    std::int32_t emptyFrames;
    std::int32_t emptyRunCount;
    EmptyRun longestEmptyRun; // the first longest; length 0 without empty frames
    Ptr emptyRuns; // emptyRunCount EmptyRun records in stream order; null when
                   // there are none or the block could not be had
};

// How far audio and video lie apart in the file. When a chunk of one stream
// is reached in file order, the other stream has been read up to the end of
// its last chunk so far; what that end lies beyond the chunk's start is how
// far the other stream runs ahead there. Empty chunks are passed over (they
// only move their stream's clock on). Each figure is the most over the
// file, at least 0: the seconds a player must hold of one stream to play the
// other at its place.
struct InterleaveStats {
    std::int16_t measured; // both streams have chunks and rates
    double audioAhead; // seconds of audio read beyond the video's place
    double videoAhead; // seconds of video read beyond the audio's place
};

// The statistics of the video stream in slot `stream`, with a sliding window
// of `window` seconds (more than 0). Frees nothing it is given; the record's
// block of runs is the caller's (DisposeVideoStats).
std::int16_t ComputeVideoStats(const MovieRecord* movie, int stream, double window, VideoStats* stats);
void DisposeVideoStats(VideoStats* stats);

// Interleaving of the video stream in slot `video` and the audio stream in
// slot `audio`.
void ComputeInterleave(const MovieRecord* movie, int video, int audio, InterleaveStats* stats);

// The statistics of a whole movie: of every video stream, in slot order, and
// the interleaving of the first video stream and the first audio stream with
// a length (the report's first tracks of each kind).
struct MovieStatsRecord {
    double window; // seconds of the sliding window
    std::int16_t complete; // 0 when a block could not be had
    std::int16_t videoCount;
    VideoStats video[kMaxStreams];
    InterleaveStats interleave;
};

// Fills `stats` (already allocated; its blocks are the caller's to give back
// with DisposeMovieStats).
void ComputeMovieStats(const MovieRecord* movie, double window, MovieStatsRecord* stats);
void DisposeMovieStats(MovieStatsRecord* stats);
// The statistics of the video stream in slot `stream`, or null.
const VideoStats* VideoStatsOf(const MovieStatsRecord* stats, int stream);

// The clock of one stream walked in file order: where its next chunk starts,
// in seconds. A stream with a sample size counts the chunks' bytes in
// samples of that size (audio such as PCM); one without counts chunks.
struct StreamClock {
    std::uint32_t scale;
    std::uint32_t rate;
    std::uint32_t sampleSize;
    std::uint64_t units; // chunks, or bytes when sampleSize is not 0
    double secondsPerUnit; // 0 without a rate
};

void StartStreamClock(const MovieRecord* movie, int stream, StreamClock* clock);
// Start of the next chunk in seconds; 0 without a rate.
double StreamClockTime(const StreamClock* clock);
void AdvanceStreamClock(StreamClock* clock, std::uint32_t chunkLength);
