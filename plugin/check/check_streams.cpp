/*
 * Compares what a movie's headers claim about its streams with the chunks that the file walk
 * found, and reports each disagreement as a finding. CheckStreams drives it: it checks the
 * formats, tallies the chunks per stream in one pass, then hands the tallies to the length and
 * timing checks. The helpers take the walk's FileLayout and the parsed MovieRecord as read-only
 * and share only the FindingList they append to. The layout must therefore be filled by the walk
 * before CheckStreams is called.
 */
#include "plugin/check/check_parts.h"

#include "platform/mmsystem/bitmap.h"
#include "platform/mmsystem/wave.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_streams.h"

#include <cmath>
#include <cstring>

namespace {

// Empty-frame runs told one by one, per stream; the rest are counted in one.
constexpr int kMaxRunsTold = 20;

// One stream's tally over the whole file. CheckStreams fills an array of these, indexed by stream
// number, before CheckLengths and CheckTiming read it.
struct Found {
    std::int32_t chunks;
    // Chunks whose header lies before the end of the first RIFF form; equal to `chunks` when there
    // are no extension forms.
    std::int32_t firstFormChunks;
    std::uint64_t bytes; // held by the file
    std::uint64_t first; // position of the first chunk
};

// Tests each stream's format block for size before any field of it is read, then compares the two
// places where a video stream states its frame size. A stream without a header is passed over.
void CheckFormats(const FileLayout* layout, const MovieRecord* record, FindingList* findings)
{
    const int streams = ReportStreamCount(record);
    for (int s = 0; s < streams; ++s) {
        const AVIStreamHeader* header = StreamHeaderAt(record, s);
        if (!header)
            continue;
        const bool video = header->fccType == streamtypeVIDEO;
        const bool audio = header->fccType == streamtypeAUDIO;
        // Stream types other than video and audio need 0 bytes, so the size test below cannot fail
        // for them.
        const std::uint32_t needs = video ? sizeof(BITMAPINFOHEADER) : audio ? sizeof(PCMWAVEFORMAT) : 0;
        // Points at the format chunk when the walk met one. Position 0 means none was met, and the
        // stream header then serves as the place to report.
        const std::uint64_t at = layout->streamFormatAt[s] ? layout->streamFormatAt[s] : layout->streamHeaderAt[s];
        if (record->streamFormatSizes[s] < needs) {
            AddFinding(findings, kFindFormatShort, at, static_cast<std::int16_t>(s), kNoTime,
                       "The format of %s stream %d holds %lu bytes; a %s needs %lu.", video ? "video" : "audio", s,
                       static_cast<unsigned long>(record->streamFormatSizes[s]),
                       video ? "BITMAPINFOHEADER" : "PCMWAVEFORMAT", static_cast<unsigned long>(needs));
            // A short format must not reach the code below, which reads a full BITMAPINFOHEADER
            // from it.
            continue;
        }
        if (!video)
            continue;
        const auto format = FormatRecord<BITMAPINFOHEADER>(record, s);
        const std::int32_t width = header->rcFrame.right - header->rcFrame.left;
        const std::int32_t height = header->rcFrame.bottom - header->rcFrame.top;
        // A negative height marks a picture stored top line first, so -480 stands for 480 lines.
        // It is widened to 64 bits before the sign changes because the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        const std::int64_t lines = format.biHeight < 0 ? -std::int64_t { format.biHeight } : format.biHeight;
        // A frame rectangle of 0 x 0 is taken as not filled in and is not compared. With only one
        // side zero it still counts as a stated size.
        if ((width != 0 || height != 0) && (width != format.biWidth || height != lines))
            AddFinding(findings, kFindFrameSizeMismatch, layout->streamHeaderAt[s], static_cast<std::int16_t>(s),
                       kNoTime, "Stream %d's header gives a frame of %ld x %ld, its format %ld x %lld.", s,
                       static_cast<long>(width), static_cast<long>(height), static_cast<long>(format.biWidth),
                       static_cast<long long>(lines));
    }
}

// Where one video stream's run of empty frames stands.
struct EmptyRuns {
    // While a chunk is being looked at, this is that chunk's own frame number; it goes up after
    // the chunk is dealt with.
    std::int64_t ordinal; // frames of the stream so far
    std::int64_t runStart; // frame the current run began at; -1 outside a run
    // File position of the run's first chunk; it has meaning only while runStart is not -1.
    std::uint64_t runAt;
    // Counts every run that has ended, so it goes on rising past kMaxRunsTold.
    int told;
    std::int64_t untoldRuns;
    std::int64_t untoldFrames;
    // Position of the first run that was not told singly, where the summing-up finding is placed.
    std::uint64_t untoldAt;
};

// Closes the open run and either reports it or adds it to the untold sums. It must be called while
// `ordinal` is the frame just after the run: with frames 5, 6 and 7 empty and frame 8 holding
// data, ordinal is 8, runStart is 5 and the length is 3.
void EndRun(EmptyRuns& r, const MovieRecord* record, std::int16_t stream, FindingList* findings)
{
    const std::int64_t length = r.ordinal - r.runStart;
    if (r.told++ < kMaxRunsTold) {
        AddFinding(findings, kFindEmptyFrames, r.runAt, stream, ChunkTime(record, stream, r.runStart),
                   "%lld empty frame%s of stream %d from frame %lld: players show the frame before again.",
                   static_cast<long long>(length), length == 1 ? "" : "s", stream, static_cast<long long>(r.runStart));
    } else {
        if (r.untoldRuns++ == 0)
            r.untoldAt = r.runAt;
        r.untoldFrames += length;
    }
    // Marks the stream as outside a run, so that the next empty frame opens a new one.
    r.runStart = -1;
}

// Runs of empty frames of every video stream, in one pass over the chunks.
void CheckEmptyRuns(const FileLayout* layout, const MovieRecord* record, FindingList* findings)
{
    const int streams = ReportStreamCount(record);
    EmptyRuns runs[kMaxStreams];
    bool video[kMaxStreams] = {};
    for (int s = 0; s < streams; ++s) {
        // runStart has to begin at -1, since 0 would mean a run already open at frame 0. Slots
        // from `streams` on stay unset and are not read.
        runs[s] = EmptyRuns { 0, -1, 0, 0, 0, 0, 0 };
        video[s] = StreamIsOfType(record, s, streamtypeVIDEO);
    }
    const std::int32_t n = LayoutChunkCount(layout);
    for (std::int32_t e = 0; e < n; ++e) {
        const std::int16_t s = LayoutChunkStream(layout, e);
        // The range tests come first because a chunk's id may name no stream or one beyond the
        // headers, and `s` indexes both arrays.
        if (s < 0 || s >= streams || !video[s])
            continue;
        EmptyRuns& r = runs[s];
        // Uses the length field, not the bytes held, so a frame cut off by the end of the file
        // does not count as empty.
        const bool empty = LayoutChunkSize(layout, e) == 0;
        if (empty && r.runStart < 0) {
            r.runStart = r.ordinal;
            r.runAt = LayoutChunkPosition(layout, e);
        } else if (!empty && r.runStart >= 0) {
            // Comes before the ordinal moves on, as EndRun takes the current frame to be the first
            // one after the run.
            EndRun(r, record, s, findings);
        }
        ++r.ordinal;
    }
    for (int s = 0; s < streams; ++s) {
        if (!video[s])
            continue;
        const auto stream = static_cast<std::int16_t>(s);
        // A run that reaches the stream's last chunk has no later frame to close it. It is closed
        // before the untold sums are read, because it may itself be added to them.
        if (runs[s].runStart >= 0)
            EndRun(runs[s], record, stream, findings);
        if (runs[s].untoldRuns)
            AddFinding(findings, kFindEmptyFrames, runs[s].untoldAt, stream, kNoTime,
                       "%lld further runs of empty frames of stream %d, %lld frames in all.",
                       static_cast<long long>(runs[s].untoldRuns), s, static_cast<long long>(runs[s].untoldFrames));
    }
}

// Compares declared lengths with the tallies in `found`, which must be complete. Video is compared
// exactly, frame for chunk, while audio gets some slack. The main and OpenDML frame totals are
// then held against the first video stream only.
void CheckLengths(const FileLayout* layout, const MovieRecord* record, const Found* found, FindingList* findings)
{
    const int streams = ReportStreamCount(record);
    // The first form claims to reach beyond the file's last byte, so missing frames can be put
    // down to the cut and given a time.
    const bool cut = layout->firstFormEnd > layout->fileLength || layout->fileLength == 0;
    int firstVideo = -1;
    for (int s = 0; s < streams; ++s) {
        const AVIStreamHeader* header = StreamHeaderAt(record, s);
        if (!header)
            continue;
        const auto stream = static_cast<std::int16_t>(s);
        if (header->fccType == streamtypeVIDEO) {
            if (firstVideo < 0)
                firstVideo = s;
            if (header->dwLength != static_cast<std::uint32_t>(found[s].chunks)) {
                // Stays empty when the file is not cut, so the message then ends right after "in
                // the file".
                char where[120] = "";
                if (cut)
                    std::snprintf(where, sizeof where, ", which ends at byte %llu, at second %.1f",
                                  static_cast<unsigned long long>(layout->fileLength),
                                  ChunkTime(record, stream, found[s].chunks));
                // For a cut file the time is that of the first missing frame: with chunks 0 to 249
                // present, the ordinal passed is 250.
                AddFinding(findings, kFindStreamLength, layout->streamHeaderAt[s], stream,
                           cut ? ChunkTime(record, stream, found[s].chunks) : kNoTime,
                           "Stream %d declares %lu frames; %ld are in the file%s.", s,
                           static_cast<unsigned long>(header->dwLength), static_cast<long>(found[s].chunks), where);
            }
        } else if (header->fccType == streamtypeAUDIO) {
            // Samples of a fixed size are counted in bytes; otherwise a chunk is
            // one sample (a block).
            const double holds = header->dwSampleSize ? static_cast<double>(found[s].bytes) / header->dwSampleSize
                                                      : static_cast<double>(found[s].chunks);
            const double declared = header->dwLength;
            // Both limits must be exceeded: one whole sample or block, and one percent of the
            // declared length. With 1000 blocks declared, 995 held passes (5 is under 10) and 980
            // held is reported (20 is over 10). For very short streams the limit of one does the
            // work.
            if (std::fabs(holds - declared) > 1.0 && std::fabs(holds - declared) > declared * 0.01)
                AddFinding(findings, kFindStreamLength, layout->streamHeaderAt[s], stream, kNoTime,
                           "Stream %d declares %lu %s; the file holds %.0f.", s,
                           static_cast<unsigned long>(header->dwLength), header->dwSampleSize ? "samples" : "blocks",
                           std::floor(holds));
        }
    }
    // The totals in the two file-wide headers count video frames, so without a video stream there
    // is nothing to hold them against.
    if (firstVideo < 0)
        return;
    const std::uint32_t total = record->mainHeader.dwTotalFrames;
    const Found& video = found[firstVideo];
    // With extension forms the main header may count the first form's frames
    // or all of them; the OpenDML header counts all.
    if (total != static_cast<std::uint32_t>(video.chunks) && total != static_cast<std::uint32_t>(video.firstFormChunks))
        AddFinding(findings, kFindMainHeaderFrames, layout->mainHeaderAt, static_cast<std::int16_t>(firstVideo), kNoTime,
                   "The main header declares %lu frames; %ld of stream %d are in the file.",
                   static_cast<unsigned long>(total), static_cast<long>(video.chunks), firstVideo);
    // A total of 0 is read as no OpenDML count given and is not reported.
    if (record->totalFrames != 0 && record->totalFrames != static_cast<std::uint32_t>(video.chunks))
        AddFinding(findings, kFindOpenDmlFrames, layout->openDmlHeaderAt, static_cast<std::int16_t>(firstVideo), kNoTime,
                   "The OpenDML header declares %lu frames; %ld of stream %d are in the file.",
                   static_cast<unsigned long>(record->totalFrames), static_cast<long>(video.chunks), firstVideo);
}

// Audio and video durations, and how far apart they lie in the file.
void CheckTiming(const FileLayout* layout, const MovieRecord* record, const Found* found, FindingList* findings)
{
    const int streams = ReportStreamCount(record);
    int video = -1;
    int audio = -1;
    for (int s = 0; s < streams; ++s) {
        // Only the first video stream is taken as the reference; later ones fail both branches.
        if (video < 0 && StreamIsOfType(record, s, streamtypeVIDEO))
            video = s;
        else if (StreamIsOfType(record, s, streamtypeAUDIO) && StreamHeaderAt(record, s)->dwLength != 0) {
            const double a = StreamSeconds(StreamHeaderAt(record, s));
            const double v = video >= 0 ? StreamSeconds(StreamHeaderAt(record, video)) : 0.0;
            if (audio < 0)
                audio = s;
            const double gap = std::fabs(a - v);
            // A gap counts when it is over one second or over 5% of the longer duration. 100 s
            // against 98.5 s is reported for its 1.5 s, and 10 s against 9.4 s because 0.6 exceeds
            // 0.5, but 10 s against 9.6 s passes. Durations of zero are not compared.
            if (video >= 0 && a > 0 && v > 0 && (gap > 1.0 || gap > 0.05 * (a > v ? a : v)))
                AddFinding(findings, kFindDurationsDiffer, layout->streamHeaderAt[s], static_cast<std::int16_t>(s),
                           kNoTime, "Audio stream %d lasts %.2f seconds, video stream %d %.2f.", s, a, video, v);
        }
    }
    // Later audio streams after the first video one are compared above only
    // when they follow it; the first audio stream is compared here too.
    if (video < 0 || audio < 0)
        return;
    const AVIStreamHeader* v = StreamHeaderAt(record, video);
    const AVIStreamHeader* a = StreamHeaderAt(record, audio);
    // Both rates are divisors just below.
    if (v->dwRate == 0 || a->dwRate == 0)
        return;
    // Seconds per frame, and below it seconds per audio sample or block: a scale of 1 and a rate
    // of 25 give 0.04.
    const double frame = static_cast<double>(v->dwScale) / v->dwRate;
    const double block = static_cast<double>(a->dwScale) / a->dwRate;
    const std::int64_t videoTotal = found[video].chunks;
    const std::int64_t audioTotal = found[audio].chunks;
    const std::int32_t n = LayoutChunkCount(layout);
    std::int64_t videoSeen = 0;
    std::int64_t audioSeen = 0;
    double audioTime = 0.0;
    double worst = 0.0;
    std::uint64_t worstAt = 0;
    double worstTime = 0.0;
    // Plays the file in chunk order with two clocks, one for each stream, and keeps the widest
    // distance between them. If 100 frames at 25 per second come before the first audio chunk, the
    // distance at the last frame is 99 x 0.04 = 3.96 seconds.
    for (std::int32_t e = 0; e < n; ++e) {
        const std::int16_t s = LayoutChunkStream(layout, e);
        if (s != video && s != audio)
            continue;
        // Worked out from the count each time instead of being summed, so no rounding error builds
        // up over a long movie.
        const double videoTime = static_cast<double>(videoSeen) * frame;
        // Measured only while both streams have chunks to come, at the start
        // of each chunk against the next of the other stream; a frame's
        // duration is the measure's own grain.
        if (videoSeen < videoTotal && audioSeen < audioTotal) {
            const double skew = std::fabs(audioTime - videoTime);
            // Smaller distances are ignored. At 25 frames per second the limit is 1.04 seconds.
            if (skew > 1.0 + frame && skew > worst) {
                worst = skew;
                worstAt = LayoutChunkPosition(layout, e);
                // The time of the stream that lags behind.
                worstTime = videoTime < audioTime ? videoTime : audioTime;
            }
        }
        if (s == video) {
            ++videoSeen;
        } else {
            ++audioSeen;
            // Fixed-size samples are timed by their bytes: 17640 bytes at 4 bytes a sample and
            // 44100 samples a second move the clock by 0.1 s. Otherwise a whole chunk moves it by
            // one block.
            audioTime += a->dwSampleSize ? LayoutChunkHeld(layout, e) / static_cast<double>(a->dwSampleSize) * block
                                         : block;
        }
    }
    if (worst > 0.0)
        AddFinding(findings, kFindInterleave, worstAt, static_cast<std::int16_t>(audio), worstTime,
                   "Audio stream %d and video stream %d lie up to %.2f seconds apart in the file; a player reading "
                   "it in order must hold that much.", audio, video, worst);
}

} // namespace

// Start time in seconds of a stream's chunk number `ordinal`, counted from 0. It is defined only
// where each chunk lasts the same: video, and audio without a fixed sample size. Audio with
// fixed-size samples gets kNoTime because its chunks can differ in length.
double ChunkTime(const MovieRecord* record, std::int16_t stream, std::int64_t ordinal)
{
    const AVIStreamHeader* header = stream >= 0 && stream < kMaxStreams ? StreamHeaderAt(record, stream) : nullptr;
    if (!header || header->dwRate == 0
        || (header->fccType != streamtypeVIDEO && !(header->fccType == streamtypeAUDIO && header->dwSampleSize == 0)))
        return kNoTime;
    // The ordinal becomes a double first, so the product does not overflow an integer. Frame 300
    // at scale 1001 and rate 30000 gives 10.01.
    return static_cast<double>(ordinal) * header->dwScale / header->dwRate;
}

// Runs the stream checks in order. `marks`, when given, holds one byte of flags for each chunk of
// the layout, in the same order, telling which indexes name it. `hasIndex` turns the index-related
// checks on or off.
void CheckStreams(const FileLayout* layout, const MovieRecord* record, const unsigned char* marks, bool hasIndex,
                  FindingList* findings)
{
    CheckFormats(layout, record, findings);
    const int streams = ReportStreamCount(record);
    static_assert(kMaxStreams <= 100);
    // Zeroed, as the loop below only adds to these tallies.
    Found found[kMaxStreams] = {};
    std::int32_t unindexed[kMaxStreams] = {};
    std::uint64_t firstUnindexed[kMaxStreams] = {};
    const std::int32_t n = LayoutChunkCount(layout);
    for (std::int32_t e = 0; e < n; ++e) {
        const std::int16_t s = LayoutChunkStream(layout, e);
        // Chunks that belong to no declared stream are left out of the tallies.
        if (s < 0 || s >= streams)
            continue;
        Found& f = found[s];
        if (f.chunks++ == 0)
            f.first = LayoutChunkPosition(layout, e);
        // The comparison adds 1 or 0.
        f.firstFormChunks += LayoutChunkPosition(layout, e) < layout->firstFormEnd;
        // Adds only the bytes really in the file, so a last chunk that was cut off counts in part.
        f.bytes += LayoutChunkHeld(layout, e);
        // Being named by either index is enough. Without any index this is skipped, since one
        // no-index finding below says it for the whole movie.
        if (hasIndex && marks && (marks[e] & (kNamedByIdx1 | kNamedByOpenDml)) == 0) {
            if (unindexed[s]++ == 0)
                firstUnindexed[s] = LayoutChunkPosition(layout, e);
        }
    }
    CheckLengths(layout, record, found, findings);
    for (int s = 0; s < streams; ++s) {
        if (unindexed[s])
            AddFinding(findings, kFindUnindexedChunks, firstUnindexed[s], static_cast<std::int16_t>(s), kNoTime,
                       "%ld chunks of stream %d are in the file but no index names them; players do not show them.",
                       static_cast<long>(unindexed[s]), s);
    }
    CheckEmptyRuns(layout, record, findings);
    // The span stores the position of the list's type, which stands 8 bytes after the list's
    // header, so taking 8 away points at the header itself.
    if (!hasIndex)
        AddFinding(findings, kFindNoIndex, layout->movieListCount ? layout->movieLists[0].type - 8 : 0, kNoStream,
                   kNoTime, "The movie has no index: a player must walk every chunk to find a frame, and keyframes "
                   "are not marked.");

    // The first frame of the first video stream, as the index marks it.
    for (int s = 0; s < streams && hasIndex; ++s) {
        if (!StreamIsOfType(record, s, streamtypeVIDEO))
            continue;
        // Index entries are 16 bytes each. With no index handle the count is 0 and the loop does
        // not run.
        const std::int32_t entries = record->index ? static_cast<std::int32_t>(HostGetHandleSize(record->index) / 16) : 0;
        for (std::int32_t e = 0; e < entries; ++e) {
            IndexEntry entry;
            std::memcpy(&entry, *record->index + std::size_t(e) * 16, 16);
            // Entries of length 0 are passed over because an empty frame carries no picture; the
            // first entry with data decides.
            if (ChunkStreamNumber(entry.ckid) != s || entry.dwChunkLength == 0)
                continue;
            if (!(entry.dwFlags & AVIIF_KEYFRAME))
                AddFinding(findings, kFindFirstFrameNotKey, found[s].first, static_cast<std::int16_t>(s), 0.0,
                           "The first frame of stream %d is not a keyframe: it cannot be shown alone.", s);
            // Only that one entry is judged, whether or not it was a keyframe.
            break;
        }
        // Later video streams are not looked at.
        break;
    }
    CheckTiming(layout, record, found, findings);
}
