#include "plugin/graph/rate_series.h"

#include "plugin/movie/avi_ids.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_record.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/report/movie_facts.h"
#include "plugin/module/instance.h"
#include "plugin/report/number_format.h"

#include <cmath>
#include <cstring>

namespace {

// Offset of nAvgBytesPerSec in an audio stream's WAVEFORMAT.
constexpr std::size_t kAvgBytesPerSecOffset = 8;

// The figures of the stream pass.
struct StreamCensus {
    bool videoMarks[kMaxStreams] = {};
    std::uint32_t audioTotal = 0; // 32-bit sum: wraps rather than overflows
    double frameRate = 0.0;
};

StreamCensus TakeStreamCensus(const MovieRecord* movie)
{
    StreamCensus census;
    bool seenVideo = false;
    auto streams = static_cast<std::int32_t>(movie->mainHeader.dwStreams);
    for (std::int32_t i = 0; i < streams && i < kMaxStreams; ++i) {
        const AVIStreamHeader* header = movie->streamHeaders[i];
        if (!header)
            continue;
        if (header->fccType == streamtypeAUDIO && header->dwLength != 0) {
            census.audioTotal += FormatField<std::uint32_t>(movie, i, kAvgBytesPerSecOffset);
        } else if (header->fccType == streamtypeVIDEO) {
            // The first video stream's rate sets the window for all of them; a
            // stream without a scale has no rate, so its values are all 0.
            if (!seenVideo) {
                seenVideo = true;
                census.frameRate = header->dwScale == 0
                    ? 0.0
                    : static_cast<double>(header->dwRate) / static_cast<double>(header->dwScale);
            }
            census.videoMarks[i] = true;
        }
    }
    return census;
}

} // namespace

void StartRateWindow(RateWindow* window, double frameRate)
{
    std::memset(window->counts, 0, sizeof window->counts);
    window->newest = 0;
    window->wholeSum = 0;
    int whole = 0;
    double remaining = frameRate;
    if (frameRate > kRateWindowLength) {
        // A second of more than 120 frames does not fit the window: the 119
        // newest values and the rate's fraction of the 120th stand for it.
        whole = kRateWindowLength - 1;
        remaining = frameRate - std::floor(frameRate);
    } else {
        // Subtracting 1.0 from a rate of at most 120 is exact, so this takes
        // the rate's whole part and leaves its fraction, never leaving the window.
        while (remaining >= 1.0 && whole < kRateWindowLength) {
            ++whole;
            remaining -= 1.0;
        }
    }
    window->wholeCount = whole;
    window->fraction = whole < kRateWindowLength ? remaining : 0.0;
}

namespace {

// The bodies of PushFrameBytes and AddFrameBytes, inlined where the series is
// made: their calls for every frame were a fifth of the series' time.
[[gnu::always_inline]] inline std::uint32_t PushIntoWindow(RateWindow* window, std::int32_t byteCount)
{
    // The count that leaves the whole part is the one `wholeCount` places
    // behind the new newest; with no whole part nothing enters it. Additions
    // and subtractions modulo 2^32 give the very sum that adding the counts
    // afresh would.
    const std::int32_t whole = window->wholeCount;
    const std::int32_t slot = window->newest == 0 ? kRateWindowLength - 1 : window->newest - 1;
    if (whole > 0) {
        std::int32_t leaving = slot + whole;
        if (leaving >= kRateWindowLength)
            leaving -= kRateWindowLength;
        // With a whole window the count leaving is the one overwritten below.
        window->wholeSum -= static_cast<std::uint32_t>(window->counts[leaving]);
        window->wholeSum += static_cast<std::uint32_t>(byteCount);
    }
    window->counts[slot] = byteCount;
    window->newest = slot;

    std::uint32_t sum = window->wholeSum;
    if (window->fraction != 0.0) {
        std::int32_t next = slot + whole;
        if (next >= kRateWindowLength)
            next -= kRateWindowLength;
        sum += static_cast<std::uint32_t>(TruncateToLong(static_cast<double>(window->counts[next]) * window->fraction));
    }
    return sum;
}

[[gnu::always_inline]] inline void AddToSeries(Ptr* series, std::int32_t frameIndex, RateWindow* window,
                                              std::int32_t byteCount, std::int32_t* maximum, std::int16_t keyframe)
{
    const std::uint32_t sum = PushIntoWindow(window, byteCount);
    auto value = static_cast<std::int32_t>(sum);
    if (value > *maximum)
        *maximum = value;
    if (keyframe)
        value = static_cast<std::int32_t>(0u - sum);
    std::memcpy(*series + static_cast<std::size_t>(frameIndex) * sizeof value, &value, sizeof value);
}

} // namespace

std::uint32_t PushFrameBytes(RateWindow* window, std::int32_t byteCount)
{
    return PushIntoWindow(window, byteCount);
}

void AddFrameBytes(Ptr* series, std::int32_t frameIndex, RateWindow* window, std::int32_t byteCount,
                   std::int32_t* maximum, std::int16_t keyframe)
{
    AddToSeries(series, frameIndex, window, byteCount, maximum, keyframe);
}

void BuildRateSeries(Handle record)
{
    Handle instance = GraphOf(record)->instance;
    const MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    StreamCensus census;
    if (movie)
        census = TakeStreamCensus(movie);

    // The index is untrusted: its entries are taken as they stand, a trailing
    // part of fewer than 16 bytes is no entry, and offsets that do not rise
    // give negative distances, which are summed like any other.
    std::int32_t entryCount = 0;
    if (movie && movie->index)
        entryCount = static_cast<std::int32_t>(HostGetHandleSize(movie->index)) / static_cast<std::int32_t>(sizeof(IndexEntry));

    // One pass: the block is made with room for every entry and cut to the
    // video entries after. A block of many megabytes gets pages only where
    // values are written, so it costs no more memory than an exact one and
    // spares a second walk of the index; the index holds fewer than 2^28
    // entries, so its size fits. Without a block the series stays empty.
    Ptr series = HostNewPtr(entryCount > 0 ? static_cast<std::uint32_t>(entryCount) * 4u : 1u);
    RateWindow window;
    StartRateWindow(&window, census.frameRate);
    std::int32_t maximum = 0;
    std::int32_t frameIndex = 0;
    bool havePrevious = false;
    std::uint64_t previousPosition = 0;
    bool deltaFrames = false;
    const Handle high = movie ? movie->indexHigh : nullptr;
    // Index entries come in runs of a chunk id or two (video and audio
    // interleaved): the verdicts of the last two ids are kept, so most entries
    // cost a comparison or two.
    FOURCC seenCkids[2] = { kListRecord, kListRecord };
    bool seenVideo[2] = { false, false };
    for (std::int32_t e = 0; series && e < entryCount; ++e) {
        IndexEntry entry;
        std::memcpy(&entry, *movie->index + static_cast<std::size_t>(e) * sizeof entry, sizeof entry);
        bool isVideo = seenVideo[0];
        if (entry.ckid == seenCkids[1]) {
            isVideo = seenVideo[1];
        } else if (entry.ckid != seenCkids[0]) {
            const std::int16_t stream = ChunkStreamNumber(entry.ckid);
            isVideo = entry.ckid != kListRecord && stream >= 0 && stream < kMaxStreams && census.videoMarks[stream];
            seenCkids[1] = seenCkids[0];
            seenVideo[1] = seenVideo[0];
            seenCkids[0] = entry.ckid;
            seenVideo[0] = isVideo;
        }
        if (!isVideo)
            continue;
        // The distance from the previous video chunk covers that chunk's header
        // and data and whatever audio lies between the two. Positions beyond
        // 4 GB come whole; the distance wraps to 32 bits as it always did.
        const std::uint64_t position = high ? IndexEntryPosition(high, e, entry.dwChunkOffset) : entry.dwChunkOffset;
        std::uint32_t bytes = havePrevious ? static_cast<std::uint32_t>(position - previousPosition) : entry.dwChunkLength;
        havePrevious = true;
        previousPosition = position;
        std::int16_t keyframe = (entry.dwFlags & AVIIF_KEYFRAME) ? 1 : 0;
        AddToSeries(&series, frameIndex, &window, static_cast<std::int32_t>(bytes), &maximum, keyframe);
        ++frameIndex;
        // An empty chunk is no delta frame.
        if (entry.dwChunkLength != 0 && !keyframe)
            deltaFrames = true;
    }
    if (series && frameIndex < entryCount)
        HostSetPtrSize(&series, frameIndex > 0 ? static_cast<std::uint32_t>(frameIndex) * 4u : 1u);

    GraphRecord* graph = GraphOf(record);
    graph->scaleBasis = static_cast<std::int32_t>(static_cast<std::uint32_t>(maximum) + census.audioTotal);
    const MovieFacts* facts = instance ? InstanceOf(instance)->facts : nullptr;
    graph->averageDataRate = facts ? facts->movie.averageDataRate : 0.0;
    graph->frameRate = census.frameRate;
    graph->audioDataRate = static_cast<std::int32_t>(census.audioTotal);
    graph->series = series;
    graph->frameCount = frameIndex;
    if (deltaFrames)
        graph->hasDeltaFrames = 1;
}
