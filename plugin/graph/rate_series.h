// The data-rate series of the graph: for every video chunk, the bytes that the
// movie delivers in the one second of video ending with that chunk, and the
// figures the graph's scale and legend need beside it.
#pragma once

#include "host/zelminfo.h"

#include <cstdint>
#include <cstring>

// Byte counts of the most recent chunks that one value can cover; it bounds the
// frame rates whose second fits in the window.
inline constexpr int kRateWindowLength = 120;

// What the graph dialog keeps in its window, in a relocatable host block.
struct GraphRecord {
    double averageDataRate; // bytes per second, from the movie's facts
    double frameRate; // of the first video stream
    std::int32_t audioDataRate; // sum of nAvgBytesPerSec of the audio streams that have a length
    // A fixed host block of frameCount signed 32-bit values in index order; a
    // negative value is a keyframe's.
    Ptr series;
    std::int32_t frameCount;
    std::int32_t scaleBasis; // largest value plus audioDataRate
    std::int16_t hasDeltaFrames;
    std::int16_t showKeyframes;
    Handle instance; // the analysis window's InstanceRecord
};

inline GraphRecord* GraphOf(Handle record)
{
    return reinterpret_cast<GraphRecord*>(*record);
}

// Value i of a series block.
inline std::int32_t SeriesAt(const char* series, std::int32_t i)
{
    std::int32_t value;
    std::memcpy(&value, series + static_cast<std::size_t>(i) * sizeof value, sizeof value);
    return value;
}

// Fills every field of the record but showKeyframes and instance, which must
// already name an instance whose movie has been read and reported on.
void BuildRateSeries(Handle record);

// The last kRateWindowLength byte counts, kept as a ring, and the 32-bit sum
// (wrapping, as the values it stands for do) of the `wholeCount` newest of
// them; the second's fraction of the count after those is taken on each value.
struct RateWindow {
    std::int32_t counts[kRateWindowLength]; // counts[newest] is the newest
    std::int32_t newest;
    std::int32_t wholeCount; // counts summed whole, 0 to kRateWindowLength
    double fraction; // of the next older count, in [0, 1)
    std::uint32_t wholeSum;
};

// An empty window (all counts 0) for one second at `frameRate` frames.
void StartRateWindow(RateWindow* window, double frameRate);

// Pushes `byteCount` into the window and returns the bytes of the second that
// ends with it.
std::uint32_t PushFrameBytes(RateWindow* window, std::int32_t byteCount);

// Appends the value of one video chunk at `frameIndex` of the series: the
// second that ends with the chunk's `byteCount`, negated for a keyframe, the
// running maximum raised to it. The series block already holds room for the
// value: the series is made once, for every video chunk.
void AddFrameBytes(Ptr* series, std::int32_t frameIndex, RateWindow* window, std::int32_t byteCount,
                   std::int32_t* maximum, std::int16_t keyframe);
