/*
 * Renders statistics that are already computed, as JSON objects and as a text block for people.
 * Both forms test the same flags and counts before they read a figure: what is not known becomes
 * null in JSON, while the text leaves its line out or says so in words. Frame numbers turn into
 * seconds through framesInSeconds for both, so a track without a rate has no times in either.
 * statsText walks the video tracks, then the audio tracks, then the interleave.
 */
#include "app/stats_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

OrderedJson optionalNumber(const std::optional<double>& value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// The JSON library takes a braced list of pairs that each start with a string as an object, and
// the ordered type keeps the keys as listed here.
OrderedJson frameJson(const VideoStats& stats, const StatsFrame& frame)
{
    return { { "frame", frame.number }, { "time", optionalNumber(frameTime(stats, frame.number)) },
        { "offset", frame.offset }, { "size", frame.size } };
}

std::optional<double> framesInSeconds(const VideoStats& stats, double frames)
{
    // A zero rate would divide by zero and a zero scale would put every frame at 0, so either
    // means no time.
    if (stats.rate == 0 || stats.scale == 0)
        return std::nullopt;
    // The rate over the scale is the frames per second: with rate 30000 and scale 1001, frame 300
    // starts at 300 * 1001 / 30000 = 10.01 s. As `frames` is a double, nothing is cut to whole
    // numbers, and a mean interval with a fraction can be passed too.
    return frames * stats.scale / stats.rate;
}

OrderedJson runJson(const VideoStats& stats, const EmptyRun& run)
{
    return { { "start", run.start }, { "length", run.length },
        { "time", optionalNumber(frameTime(stats, run.start)) } };
}

// Copies run `i` out of the block by its byte offset, so the block need not be aligned for
// EmptyRun. The caller must have checked that emptyRuns is set and that `i` is below
// emptyRunCount.
EmptyRun runAt(const VideoStats& stats, std::int32_t i)
{
    EmptyRun run;
    std::memcpy(&run, stats.emptyRuns + static_cast<std::size_t>(i) * sizeof run, sizeof run);
    return run;
}

// A figure for people: at most three decimals, no trailing zeros.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    // Stops once the point is gone, so 12.500 gives "12.5" and 100.000 gives "100", not "1". This
    // needs the "C" numeric locale: with a comma as the decimal separator no point would be found
    // and the zeros would stay.
    while (out.find('.') != std::string::npos && (out.back() == '0' || out.back() == '.')) {
        const bool point = out.back() == '.';
        out.pop_back();
        if (point)
            break;
    }
    // A small negative value such as -0.0004 prints as "-0.000" and is stripped to "-0"; the sign
    // is dropped here.
    return out == "-0" ? "0" : out;
}

std::string seconds(const std::optional<double>& value)
{
    return value ? number(*value) + " s" : std::string("no time");
}

void videoText(const VideoStats& s, int number_, std::string& out)
{
    out += "Video track " + std::to_string(number_) + ":\n";
    if (s.hasSeconds)
        out += "Peak data rate is " + std::to_string(s.peakSecondBytes) + " bytes per second, in second "
            + std::to_string(s.peakSecond) + "\n";
    // These two figures have a flag of their own, apart from the peak's, so a track can show a
    // peak and no lowest second.
    if (s.hasWholeSecond) {
        out += "Lowest data rate is " + std::to_string(s.lowestSecondBytes) + " bytes per second, in second "
            + std::to_string(s.lowestSecond) + "\n";
        out += "Fewest frames with data in a second: " + std::to_string(s.fewestDataFrames) + ", in second "
            + std::to_string(s.fewestDataFramesSecond) + "\n";
    }
    // The window's bytes are divided by its length in seconds to give a rate: 3000000 bytes over 2
    // s print as 1500000. The JSON "bytes_per_second" is worked out the same way.
    if (s.windowFrames > 0)
        out += "Peak over " + number(s.window) + " s (" + std::to_string(s.windowFrames) + " frames) is "
            + number(static_cast<double>(s.peakWindowBytes) / s.window) + " bytes per second, from frame "
            + std::to_string(s.peakWindowStart) + " (" + seconds(frameTime(s, s.peakWindowStart)) + ")\n";
    if (s.hasDataFrames) {
        out += "Largest frame is " + std::to_string(s.largest.size) + " bytes: frame " + std::to_string(s.largest.number)
            + " (" + seconds(frameTime(s, s.largest.number)) + "), at offset " + std::to_string(s.largest.offset) + "\n";
        out += "Smallest frame is " + std::to_string(s.smallest.size) + " bytes: frame "
            + std::to_string(s.smallest.number) + " (" + seconds(frameTime(s, s.smallest.number)) + "), at offset "
            + std::to_string(s.smallest.offset) + "\n";
    }
    if (s.intervals > 0) {
        // The median has its own flag and can be unknown while the other interval figures are
        // there.
        out += "Keyframe interval: shortest " + std::to_string(s.shortestInterval) + ", longest "
            + std::to_string(s.longestInterval) + ", mean " + number(s.meanInterval) + ", median "
            + (s.hasMedian ? number(s.medianInterval) : std::string("unknown")) + " frames";
        // Whether there is a time depends on the rate and scale alone, so testing the longest
        // interval answers for the shortest too. At 25 frames a second, intervals of 12 and 250
        // frames add " (0.48 s to 10 s)".
        if (auto longest = framesInSeconds(s, s.longestInterval))
            out += " (" + seconds(framesInSeconds(s, s.shortestInterval)) + " to " + seconds(longest) + ")";
        out += "; the longest from frame " + std::to_string(s.longestIntervalStart) + " ("
            + seconds(frameTime(s, s.longestIntervalStart)) + ")\n";
    } else {
        out += "Keyframe interval: none (" + std::to_string(s.keyFrames) + " keyframe(s))\n";
    }
    out += "Empty frames: " + std::to_string(s.emptyFrames);
    // Uses the longest run kept in the statistics, not the list of runs, so this line can be given
    // even when emptyRuns is null.
    if (s.emptyRunCount > 0)
        out += " in " + std::to_string(s.emptyRunCount) + " run(s); the longest is "
            + std::to_string(s.longestEmptyRun.length) + " frame(s) from frame " + std::to_string(s.longestEmptyRun.start)
            + " (" + seconds(frameTime(s, s.longestEmptyRun.start)) + ")";
    out += "\n";
}

} // namespace

std::optional<double> frameTime(const VideoStats& stats, std::int64_t number)
{
    return framesInSeconds(stats, static_cast<double>(number));
}

std::optional<double> peakSecondRate(const VideoStats& stats)
{
    // The bytes of one second are already a rate in bytes a second, so nothing is divided.
    return stats.hasSeconds ? std::optional<double>(static_cast<double>(stats.peakSecondBytes)) : std::nullopt;
}

// Sets each key whatever is known, with null for a figure that is not, so readers find the same
// keys for every track. Both arms of each choice are spelled as OrderedJson because the
// conditional operator needs a common type.
OrderedJson videoStatsJson(const VideoStats& s)
{
    OrderedJson object;
    object["peak_second"] = s.hasSeconds
        ? OrderedJson { { "second", s.peakSecond }, { "bytes", s.peakSecondBytes } }
        : OrderedJson(nullptr);
    object["lowest_second"] = s.hasWholeSecond
        ? OrderedJson { { "second", s.lowestSecond }, { "bytes", s.lowestSecondBytes } }
        : OrderedJson(nullptr);
    object["fewest_frames_in_second"] = s.hasWholeSecond
        ? OrderedJson { { "second", s.fewestDataFramesSecond }, { "frames", s.fewestDataFrames } }
        : OrderedJson(nullptr);
    object["window"] = s.windowFrames > 0
        ? OrderedJson { { "seconds", s.window }, { "frames", s.windowFrames }, { "bytes", s.peakWindowBytes },
              { "bytes_per_second", static_cast<double>(s.peakWindowBytes) / s.window },
              { "start_frame", s.peakWindowStart },
              { "start_time", optionalNumber(frameTime(s, s.peakWindowStart)) } }
        : OrderedJson(nullptr);
    object["largest_frame"] = s.hasDataFrames ? frameJson(s, s.largest) : OrderedJson(nullptr);
    object["smallest_frame"] = s.hasDataFrames ? frameJson(s, s.smallest) : OrderedJson(nullptr);
    object["keyframe_interval"] = s.intervals > 0
        ? OrderedJson {
              { "count", s.intervals },
              { "shortest", s.shortestInterval },
              { "longest", s.longestInterval },
              { "mean", s.meanInterval },
              { "median", s.hasMedian ? OrderedJson(s.medianInterval) : OrderedJson(nullptr) },
              { "shortest_seconds", optionalNumber(framesInSeconds(s, s.shortestInterval)) },
              { "longest_seconds", optionalNumber(framesInSeconds(s, s.longestInterval)) },
              { "mean_seconds", optionalNumber(framesInSeconds(s, s.meanInterval)) },
              { "median_seconds", s.hasMedian ? optionalNumber(framesInSeconds(s, s.medianInterval)) : OrderedJson(nullptr) },
              { "longest_start_frame", s.longestIntervalStart },
              { "longest_start_time", optionalNumber(frameTime(s, s.longestIntervalStart)) },
          }
        : OrderedJson(nullptr);
    OrderedJson runs = OrderedJson::array();
    // The pointer is tested in the loop condition because runAt reads through it. No runs at all
    // leave an empty array, while a count of 3 without the block ends as null below.
    for (std::int32_t i = 0; s.emptyRuns && i < s.emptyRunCount; ++i)
        runs.push_back(runJson(s, runAt(s, i)));
    // Without the block of runs their list is unknown, not empty.
    object["empty_frames"] = { { "count", s.emptyFrames },
        { "runs", s.emptyRunCount > 0 && !s.emptyRuns ? OrderedJson(nullptr) : runs },
        { "longest", s.emptyRunCount > 0 ? runJson(s, s.longestEmptyRun) : OrderedJson(nullptr) } };
    return object;
}

OrderedJson audioStatsJson(const AudioStats& stats)
{
    // The sign is kept: a negative difference means the audio is shorter than the video, which
    // statsText puts in words.
    return { { "duration_difference", optionalNumber(stats.durationDifference) } };
}

OrderedJson interleaveJson(const InterleaveStats& stats)
{
    if (!stats.measured)
        return nullptr;
    return { { "audio_ahead", stats.audioAhead }, { "video_ahead", stats.videoAhead } };
}

std::string statsText(const MovieStats& stats)
{
    std::string out = "\nStatistics:\n";
    const MovieStatsRecord* record = stats.record();
    // Without a record there are no figures to read, so the heading and this one line are the
    // whole text.
    if (!record)
        return out + "Out of memory\n";
    for (int i = 0; i < record->videoCount; ++i)
        videoText(record->video[i], i + 1, out);
    for (const AudioStats& audio : stats.audio) {
        out += "Audio track " + std::to_string(audio.number) + ":\n";
        if (!audio.durationDifference)
            out += "Duration against the video's: none\n";
        else
            out += "Duration is " + number(std::fabs(*audio.durationDifference)) + " s "
                + (*audio.durationDifference < 0 ? "shorter than" : "longer than") + " the video's\n";
    }
    if (record->interleave.measured)
        out += "Interleave: audio up to " + number(record->interleave.audioAhead) + " s ahead of the video, video up to "
            + number(record->interleave.videoAhead) + " s ahead of the audio\n";
    // Comes last, after the figures that could be worked out: an incomplete record is still
    // printed as far as its flags allow.
    if (!record->complete)
        out += "Some figures are missing: out of memory\n";
    return out;
}
