#include "plugin/stats/track_stats.h"

#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The index is untrusted: every entry is read as it stands and only counted;
// a trailing part of fewer than 16 bytes is no entry.
std::int32_t EntryCount(const MovieRecord* movie)
{
    if (!movie->index)
        return 0;
    const std::int32_t n = static_cast<std::int32_t>(HostGetHandleSize(movie->index) / sizeof(IndexEntry));
    return n < 0 ? 0 : n;
}

IndexEntry EntryAt(const MovieRecord* movie, std::int32_t e)
{
    IndexEntry entry;
    std::memcpy(&entry, *movie->index + static_cast<std::size_t>(e) * sizeof entry, sizeof entry);
    return entry;
}

// The second that frame n starts in; n < 2^31 and scale < 2^32, so the
// product fits 64 bits.
std::int64_t SecondOf(std::int32_t n, std::uint32_t scale, std::uint32_t rate)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(n) * scale / rate);
}

// The figures of one calendar second as the walk closes it.
struct SecondTally {
    std::int64_t second = -1;
    std::uint64_t bytes = 0;
    std::int32_t dataFrames = 0;
};

void CloseSecond(const SecondTally& tally, std::int64_t wholeSeconds, VideoStats* stats)
{
    if (tally.second < 0)
        return;
    if (!stats->hasSeconds || tally.bytes > stats->peakSecondBytes) {
        stats->peakSecondBytes = tally.bytes;
        stats->peakSecond = tally.second;
    }
    stats->hasSeconds = 1;
    if (tally.second >= wholeSeconds)
        return;
    if (!stats->hasWholeSecond || tally.bytes < stats->lowestSecondBytes) {
        stats->lowestSecondBytes = tally.bytes;
        stats->lowestSecond = tally.second;
    }
    if (!stats->hasWholeSecond || tally.dataFrames < stats->fewestDataFrames) {
        stats->fewestDataFrames = tally.dataFrames;
        stats->fewestDataFramesSecond = tally.second;
    }
    stats->hasWholeSecond = 1;
}

// Seconds that hold no frame at all (a rate below one frame a second): the
// first whole one among `from` to `to` - 1 is a second of 0 bytes.
void CloseEmptySeconds(std::int64_t from, std::int64_t to, std::int64_t wholeSeconds, VideoStats* stats)
{
    if (from >= to || from >= wholeSeconds)
        return;
    CloseSecond(SecondTally { from, 0, 0 }, wholeSeconds, stats);
}

void NoteFrame(StatsFrame* frame, std::int32_t number, std::uint64_t offset, std::uint32_t size)
{
    frame->number = number;
    frame->offset = offset;
    frame->size = size;
}

double Median(std::uint32_t* values, std::int32_t n)
{
    const auto middle = static_cast<std::size_t>(n / 2);
    std::nth_element(values, values + middle, values + n);
    const double upper = values[middle];
    if (n % 2)
        return upper;
    const double lower = *std::max_element(values, values + middle);
    return (lower + upper) / 2.0;
}

} // namespace

void StartStreamClock(const MovieRecord* movie, int stream, StreamClock* clock)
{
    *clock = StreamClock {};
    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    if (!header)
        return;
    clock->scale = header->dwScale;
    clock->rate = header->dwRate;
    clock->sampleSize = header->fccType == streamtypeVIDEO ? 0 : header->dwSampleSize;
    if (clock->rate != 0)
        clock->secondsPerUnit = static_cast<double>(clock->scale) / clock->rate / (clock->sampleSize ? clock->sampleSize : 1u);
}

double StreamClockTime(const StreamClock* clock)
{
    return static_cast<double>(clock->units) * clock->secondsPerUnit;
}

void AdvanceStreamClock(StreamClock* clock, std::uint32_t chunkLength)
{
    clock->units += clock->sampleSize ? chunkLength : 1;
}

namespace {

// The state of one walk over a video stream's entries, frame by frame.
struct VideoWalk {
    const MovieRecord* movie;
    VideoStats* stats;
    std::int16_t stream;
    bool timed; // the stream has a scale and a rate
    std::int64_t wholeSeconds; // seconds that end before the stream does
    std::uint32_t* intervals; // one value for each keyframe interval, or null
    SecondTally second;
    std::uint64_t secondEnd; // where the second of the last frame ends, in units of 1 / rate s
    std::uint64_t windowBytes;
    std::int32_t trailing; // the entry the next frame to leave the window is found from
    std::int32_t number; // of the frame at hand within its stream
    std::int32_t lastKey;
    std::int32_t runStart; // first frame of the run of empty frames at hand, or -1
    std::uint64_t intervalSum;
};

// Blocks sized by the stream's counts, so the walk never grows one.
std::int16_t ReserveWalkBlocks(VideoStats* stats, const IndexCounts& counts, Ptr* intervals)
{
    std::int16_t status = kStatsOk;
    *intervals = nullptr;
    if (counts.keyFrames > 1) {
        *intervals = HostNewPtr(static_cast<std::uint32_t>(counts.keyFrames - 1) * 4u);
        if (!*intervals)
            status = kStatsOutOfMemory;
    }
    if (counts.emptyFrames > 0) {
        stats->emptyRuns = HostNewPtr(static_cast<std::uint32_t>(counts.emptyFrames) * sizeof(EmptyRun));
        if (!stats->emptyRuns)
            status = kStatsOutOfMemory;
    }
    return status;
}

void StartVideoWalk(const MovieRecord* movie, int stream, Ptr intervals, VideoWalk* walk)
{
    VideoStats* stats = walk->stats;
    *walk = VideoWalk { movie, stats, static_cast<std::int16_t>(stream), stats->scale != 0 && stats->rate != 0, 0,
        reinterpret_cast<std::uint32_t*>(intervals), SecondTally {}, 0, 0, 0, 0, -1, -1, 0 };
    if (!walk->timed)
        return;
    // The whole seconds are those that end before the stream: floor of the
    // stream's length in seconds.
    walk->wholeSeconds
        = static_cast<std::int64_t>(static_cast<std::uint64_t>(stats->frames) * stats->scale / stats->rate);
    const double frames = std::ceil(stats->window * stats->rate / stats->scale);
    stats->windowFrames
        = frames >= stats->frames ? stats->frames : (frames < 1.0 ? 1 : static_cast<std::int32_t>(frames));
}

void TallySecond(VideoWalk* walk, std::uint32_t size)
{
    VideoStats* stats = walk->stats;
    // Frame n starts at n * scale / rate; the division is made only when a
    // frame passes the end of the second the last one was in.
    const std::uint64_t start = static_cast<std::uint64_t>(walk->number) * stats->scale;
    if (start >= walk->secondEnd) {
        const std::int64_t s = SecondOf(walk->number, stats->scale, stats->rate);
        walk->secondEnd = (static_cast<std::uint64_t>(s) + 1) * stats->rate;
        CloseSecond(walk->second, walk->wholeSeconds, stats);
        CloseEmptySeconds(walk->second.second + 1, s, walk->wholeSeconds, stats);
        walk->second = SecondTally { s, 0, 0 };
    }
    walk->second.bytes += size;
    walk->second.dataFrames += size == 0 ? 0 : 1;
}

void SlideWindow(VideoWalk* walk, std::uint32_t size)
{
    VideoStats* stats = walk->stats;
    walk->windowBytes += size;
    if (walk->number >= stats->windowFrames) {
        // The frame windowFrames behind this one leaves the window.
        while (ChunkStreamNumber(EntryAt(walk->movie, walk->trailing).ckid) != walk->stream)
            ++walk->trailing;
        walk->windowBytes -= EntryAt(walk->movie, walk->trailing).dwChunkLength;
        ++walk->trailing;
    }
    if (walk->number + 1 >= stats->windowFrames && walk->windowBytes > stats->peakWindowBytes) {
        stats->peakWindowBytes = walk->windowBytes;
        stats->peakWindowStart = walk->number + 1 - stats->windowFrames;
    }
}

void CloseEmptyRun(VideoWalk* walk)
{
    if (walk->runStart < 0)
        return;
    VideoStats* stats = walk->stats;
    const EmptyRun run { walk->runStart, walk->number - walk->runStart };
    if (stats->emptyRuns)
        std::memcpy(stats->emptyRuns + static_cast<std::size_t>(stats->emptyRunCount) * sizeof run, &run, sizeof run);
    ++stats->emptyRunCount;
    if (run.length > stats->longestEmptyRun.length)
        stats->longestEmptyRun = run;
    walk->runStart = -1;
}

void NoteKeyframe(VideoWalk* walk)
{
    VideoStats* stats = walk->stats;
    if (walk->lastKey >= 0) {
        const std::int32_t length = walk->number - walk->lastKey;
        if (walk->intervals)
            walk->intervals[stats->intervals] = static_cast<std::uint32_t>(length);
        if (stats->intervals == 0 || length < stats->shortestInterval)
            stats->shortestInterval = length;
        if (stats->intervals == 0 || length > stats->longestInterval) {
            stats->longestInterval = length;
            stats->longestIntervalStart = walk->lastKey;
        }
        walk->intervalSum += static_cast<std::uint64_t>(length);
        ++stats->intervals;
    }
    walk->lastKey = walk->number;
}

void NoteDataFrame(VideoWalk* walk, std::int32_t e, const IndexEntry& entry)
{
    VideoStats* stats = walk->stats;
    CloseEmptyRun(walk);
    const std::uint32_t size = entry.dwChunkLength;
    const std::uint64_t offset = IndexEntryFilePosition(walk->movie, e, entry.dwChunkOffset);
    if (!stats->hasDataFrames || size > stats->largest.size)
        NoteFrame(&stats->largest, walk->number, offset, size);
    if (!stats->hasDataFrames || size < stats->smallest.size)
        NoteFrame(&stats->smallest, walk->number, offset, size);
    stats->hasDataFrames = 1;
    if (entry.dwFlags & AVIIF_KEYFRAME)
        NoteKeyframe(walk);
}

void FinishVideoWalk(VideoWalk* walk)
{
    VideoStats* stats = walk->stats;
    CloseEmptyRun(walk);
    if (walk->timed) {
        CloseSecond(walk->second, walk->wholeSeconds, stats);
        CloseEmptySeconds(walk->second.second + 1, walk->wholeSeconds, walk->wholeSeconds, stats);
    }
    if (stats->intervals > 0) {
        stats->meanInterval = static_cast<double>(walk->intervalSum) / stats->intervals;
        if (walk->intervals) {
            stats->medianInterval = Median(walk->intervals, stats->intervals);
            stats->hasMedian = 1;
        }
    }
}

} // namespace

std::int16_t ComputeVideoStats(const MovieRecord* movie, int stream, double window, VideoStats* stats)
{
    *stats = VideoStats {};
    stats->stream = stream;
    stats->window = window;
    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    if (!header)
        return kStatsOk;
    stats->scale = header->dwScale;
    stats->rate = header->dwRate;

    IndexCounts counts;
    CountIndexStream(movie->index, static_cast<std::int16_t>(stream), 1, &counts);
    stats->frames = counts.chunkCount;
    stats->keyFrames = counts.keyFrames;
    stats->emptyFrames = counts.emptyFrames;
    stats->dataFrames = counts.chunkCount - counts.emptyFrames;

    Ptr intervals = nullptr;
    const std::int16_t status = ReserveWalkBlocks(stats, counts, &intervals);
    VideoWalk walk;
    walk.stats = stats;
    StartVideoWalk(movie, stream, intervals, &walk);
    const std::int32_t entries = EntryCount(movie);
    for (std::int32_t e = 0; e < entries && walk.number < stats->frames; ++e) {
        const IndexEntry entry = EntryAt(movie, e);
        if (ChunkStreamNumber(entry.ckid) != walk.stream)
            continue;
        if (walk.timed) {
            TallySecond(&walk, entry.dwChunkLength);
            SlideWindow(&walk, entry.dwChunkLength);
        }
        if (entry.dwChunkLength == 0) {
            if (walk.runStart < 0)
                walk.runStart = walk.number;
        } else {
            NoteDataFrame(&walk, e, entry);
        }
        ++walk.number;
    }
    FinishVideoWalk(&walk);
    if (intervals)
        HostDisposePtr(intervals);
    return status;
}

void DisposeVideoStats(VideoStats* stats)
{
    if (stats->emptyRuns)
        HostDisposePtr(stats->emptyRuns);
    stats->emptyRuns = nullptr;
}

void ComputeInterleave(const MovieRecord* movie, int video, int audio, InterleaveStats* stats)
{
    *stats = InterleaveStats {};
    StreamClock clocks[2];
    StartStreamClock(movie, video, &clocks[0]);
    StartStreamClock(movie, audio, &clocks[1]);
    if (clocks[0].rate == 0 || clocks[0].scale == 0 || clocks[1].rate == 0 || clocks[1].scale == 0)
        return;
    const std::int16_t streams[2] = { static_cast<std::int16_t>(video), static_cast<std::int16_t>(audio) };
    bool seen[2] = { false, false };
    double ahead[2] = { 0.0, 0.0 }; // of the other stream when one's chunk is reached
    double end[2] = { 0.0, 0.0 }; // of each stream's last chunk with data so far
    const std::int32_t entries = EntryCount(movie);
    for (std::int32_t e = 0; e < entries; ++e) {
        const IndexEntry entry = EntryAt(movie, e);
        const std::int16_t number = ChunkStreamNumber(entry.ckid);
        const int which = number == streams[0] ? 0 : number == streams[1] ? 1 : -1;
        if (which < 0)
            continue;
        // An empty chunk holds nothing to play or to keep: it moves its
        // stream's clock on and no more.
        const double start = StreamClockTime(&clocks[which]);
        AdvanceStreamClock(&clocks[which], entry.dwChunkLength);
        if (entry.dwChunkLength == 0)
            continue;
        ahead[which] = std::max(ahead[which], end[1 - which] - start);
        end[which] = StreamClockTime(&clocks[which]);
        seen[which] = true;
    }
    stats->measured = seen[0] && seen[1];
    stats->audioAhead = stats->measured ? ahead[0] : 0.0;
    stats->videoAhead = stats->measured ? ahead[1] : 0.0;
}

void ComputeMovieStats(const MovieRecord* movie, double window, MovieStatsRecord* stats)
{
    std::memset(stats, 0, sizeof *stats);
    stats->window = window;
    stats->complete = 1;
    const int count = ReportStreamCount(movie);
    int firstVideo = -1;
    int firstAudio = -1;
    for (int i = 0; i < count; ++i) {
        const AVIStreamHeader* header = StreamHeaderAt(movie, i);
        if (!header)
            continue;
        if (header->fccType == streamtypeVIDEO) {
            if (firstVideo == -1)
                firstVideo = i;
            if (ComputeVideoStats(movie, i, window, &stats->video[stats->videoCount]) != kStatsOk)
                stats->complete = 0;
            ++stats->videoCount;
        } else if (header->fccType == streamtypeAUDIO && header->dwLength != 0 && firstAudio == -1) {
            firstAudio = i;
        }
    }
    if (firstVideo != -1 && firstAudio != -1)
        ComputeInterleave(movie, firstVideo, firstAudio, &stats->interleave);
}

void DisposeMovieStats(MovieStatsRecord* stats)
{
    for (int i = 0; i < stats->videoCount; ++i)
        DisposeVideoStats(&stats->video[i]);
    stats->videoCount = 0;
}

const VideoStats* VideoStatsOf(const MovieStatsRecord* stats, int stream)
{
    for (int i = 0; i < stats->videoCount; ++i)
        if (stats->video[i].stream == stream)
            return &stats->video[i];
    return nullptr;
}
