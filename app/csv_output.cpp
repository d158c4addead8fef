/*
 * Turns one analysed movie, or one path that could not be analysed, into a CSV line. A row starts
 * as a full set of empty cells, is filled by column number from the facts the plug-in keeps with
 * its window and from the separately gathered statistics, and is joined by render at the end. A
 * cell that is never assigned therefore stays empty while the columns keep their places. The
 * header goes through the same render, so quoting and line ends agree.
 */
#include "app/csv_output.h"

#include "app/stats_output.h"
#include "app/text_output.h"
#include "host/zelminfo.h"
#include "plugin/check/findings.h"
#include "plugin/module/instance.h"
#include "plugin/report/movie_facts.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// The order must match Column below, since cells are stored by the enum's numbers and printed by
// position.
constexpr std::array kColumns = {
    "path", "status", "message", "file_size", "index", "duration", "data_rate",
    "video_fourcc", "video_codec", "width", "height", "frame_rate", "frames", "keyframes", "delta_frames",
    "empty_frames", "peak_rate", "longest_gop",
    "audio_format", "audio_codec", "audio_rate", "audio_channels", "audio_bits", "audio_duration",
    "errors", "warnings",
};
enum Column : std::size_t {
    kPath, kStatus, kMessage, kFileSize, kIndex, kDuration, kDataRate,
    kVideoFourcc, kVideoCodec, kWidth, kHeight, kFrameRate, kFrames, kKeyframes, kDeltaFrames,
    kEmptyFrames, kPeakRate, kLongestGop,
    kAudioFormat, kAudioCodec, kAudioRate, kAudioChannels, kAudioBits, kAudioDuration,
    kErrors, kWarnings, // the findings of --check; empty without it
};
// This catches a name added to only one of the two lists, 26 entries each now, but not two entries
// swapped in one of them.
static_assert(kWarnings + 1 == kColumns.size());

using Row = std::vector<std::string>;

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double, with a point in any locale: 25.0 becomes 25 and 29.97 stays 29.97. Such text takes at
// most 24 characters, so the buffer is large enough.
std::string number(double value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// A path that cannot be examined or is no regular file, such as a folder, gives an empty cell
// rather than 0. Symbolic links are followed.
std::string fileSizeCell(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return std::to_string(status.st_size);
}

std::string render(const Row& row)
{
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i)
        line += (i ? "," : "") + csvField(row[i]);
    return line + "\r\n";
}

// Shared by movies and failures, so both have the same number of cells.
Row startRow(const std::string& path, const std::string& status, const std::string& message)
{
    Row row(kColumns.size());
    // The path as the user gave it; its bytes are kept, valid UTF-8 or not.
    row[kPath] = path;
    row[kStatus] = status;
    row[kMessage] = message;
    row[kFileSize] = fileSizeCell(path);
    return row;
}

// The code's bytes are taken in memory order and the fifth byte ends the string: on a
// little-endian machine 0x34363248 reads H264.
std::string fourCCText(DWORD code)
{
    char text[5] = {};
    std::memcpy(text, &code, 4);
    return toTerminalText(text);
}

void videoCells(const VideoFigures& video, const MovieStats& stats, Row& row)
{
    // Compression 0 is uncompressed RGB and 1 is run-length coding; both are plain numbers without
    // letters to show, so they are handled before fourCCText.
    row[kVideoFourcc] = video.compression == 0 ? "" : video.compression == 1 ? "RLE8" : fourCCText(video.compression);
    row[kVideoCodec] = toTerminalText(video.compressorDescription[0] ? video.compressorDescription : video.compressorName);
    row[kWidth] = std::to_string(video.width);
    row[kHeight] = std::to_string(video.height);
    // The frame rate is a quotient of rate and scale, so a scale of zero leaves the cell empty.
    if (video.scale != 0)
        row[kFrameRate] = number(video.frameRate);
    row[kFrames] = std::to_string(video.chunkCount);
    row[kKeyframes] = std::to_string(video.keyFrames);
    row[kDeltaFrames] = std::to_string(video.deltaFrames);
    row[kEmptyFrames] = std::to_string(video.emptyFrames);
    if (const VideoStats* videoStats = videoStatsOf(stats, video.stream)) {
        if (auto peak = peakSecondRate(*videoStats))
            row[kPeakRate] = number(*peak);
        // Without a measured interval between keyframes the cell stays empty instead of claiming a
        // length of 0.
        if (videoStats->intervals > 0)
            row[kLongestGop] = std::to_string(videoStats->longestInterval);
    }
}

void audioCells(const AudioFigures& audio, Row& row)
{
    row[kAudioFormat] = std::to_string(audio.formatTag);
    row[kAudioCodec] = !audio.compressed ? std::string("PCM") : toTerminalText(audio.compressorName);
    row[kAudioRate] = std::to_string(audio.rate);
    row[kAudioChannels] = std::to_string(audio.sourceChannels);
    // Compressed audio gets a sample size only when it was converted; otherwise the cell is left
    // empty.
    if (!audio.compressed || audio.converted)
        row[kAudioBits] = std::to_string(audio.bits);
    if (audio.rate != 0)
        row[kAudioDuration] = number(audio.duration);
}

} // namespace

// For example, the text a "b", c is written as "a ""b"", c", while text without a comma, quote or
// line end is returned unchanged.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvHeader()
{
    return render(Row(kColumns.begin(), kColumns.end()));
}

std::string movieCsvRow(const std::string& path, HWND window, const std::string& damage, const MovieStats& stats,
                        const FindingList* findings)
{
    // The way to the facts is window record, plug-in instance, facts; any of them may be null, and
    // the row then says so instead of giving figures.
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    const MovieFacts* facts = instance ? InstanceOf(instance)->facts : nullptr;
    if (!facts)
        return noMovieCsvRow(path, "the analysis window holds no facts of its movie");
    Row row = startRow(path, damage.empty() ? "ok" : "damaged", damage);
    row[kIndex] = IndexSourceNameOf(facts->hasIndex ? facts->indexSource : kIndexNone).key;
    const MovieFigures& figures = facts->movie;
    if (facts->videoTrackCount > 0) {
        // Only the first video track and the first audio track have cells; further tracks do not
        // show in the row.
        const VideoFigures& video = facts->video[0];
        if (video.rate != 0) {
            row[kDuration] = number(figures.duration);
            // The average needs a duration to divide by, so a movie with a known rate but no
            // length gets a duration of 0 and no data rate.
            if (figures.duration != 0.0)
                row[kDataRate] = number(figures.averageDataRate);
        }
        videoCells(video, stats, row);
    } else {
        row[kDataRate] = number(figures.averageDataRate);
    }
    if (facts->audioTrackCount > 0) {
        audioCells(facts->audio[0], row);
        // A movie with sound only lasts as long as its sound. This copies the cell audioCells has
        // just filled, so it must come after that call.
        if (facts->videoTrackCount == 0)
            row[kDuration] = row[kAudioDuration];
    }
    // A checked movie without findings shows 0 in both cells; an unchecked one leaves them empty.
    if (findings) {
        row[kErrors] = std::to_string(CountFindings(findings, kSeverityError));
        row[kWarnings] = std::to_string(CountFindings(findings, kSeverityWarning));
    }
    return render(row);
}

std::string noMovieCsvRow(const std::string& path, const std::string& why)
{
    return render(startRow(path, "no movie", why));
}
