#include "app/frames_output.h"

#include "app/messages.h"
#include "host/zelminfo.h"
#include "platform/kernel/atomic_file.h"
#include "plugin/module/instance.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/stats/track_stats.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;
// Room for one row: eight fields of at most 20 digits each, a kind's name and
// the punctuation.
constexpr std::size_t kRowRoom = 256;

// Where the rows go: a file written through the platform, or standard output.
// Rows are put straight into its buffer, which always has room for one more.
class RowSink {
public:
    explicit RowSink(const std::string& path)
        : toStandardOutput_(path == "-")
        , buffer_(kFlushSize + kRowRoom, '\0')
    {
        if (!toStandardOutput_ && !file_.open(path))
            failed_ = true;
    }
    char* cursor() { return buffer_.data() + used_; }
    void advance(char* end)
    {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        if (used_ >= kFlushSize)
            flush();
    }
    bool ok() const { return !failed_; }
    // Writes what is left; the file is renamed over its name only now.
    std::string finish()
    {
        flush();
        if (toStandardOutput_)
            return failed_ ? std::string("cannot write the frames to standard output") : std::string();
        if (!failed_ && file_.commit())
            return {};
        return "cannot write the frames: " + std::generic_category().message(file_.error());
    }

private:
    void flush()
    {
        if (!failed_ && used_ > 0)
            failed_ = toStandardOutput_ ? !writeOut(std::string_view(buffer_.data(), used_))
                                        : !file_.write(buffer_.data(), used_);
        used_ = 0;
    }

    bool toStandardOutput_;
    bool failed_ = false;
    platform::AtomicFile file_;
    std::string buffer_;
    std::size_t used_ = 0;
};

char* putText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* putInteger(char* out, std::uint64_t value)
{
    return std::to_chars(out, out + 20, value).ptr;
}

__extension__ typedef unsigned __int128 Wide;

// The decimals of a fraction of nanoseconds, without trailing zeros.
char* putNanoseconds(char* out, std::uint64_t fraction)
{
    if (fraction == 0)
        return out;
    char digits[10] = { '.' };
    for (int i = 9; i >= 1; --i, fraction /= 10)
        digits[i] = static_cast<char>('0' + fraction % 10);
    int length = 10;
    while (digits[length - 1] == '0')
        --length;
    return putText(out, std::string_view(digits, static_cast<std::size_t>(length)));
}

// A chunk's start as its clock has it, units * scale / (rate * sample size),
// worked out exactly and rounded to nanoseconds: nine decimals at most, their
// trailing zeros left out. Shortest-form doubles would cost most of the time
// of a row.
char* putTime(char* out, const StreamClock& clock, bool json)
{
    if (clock.rate == 0 || clock.scale == 0)
        return json ? putText(out, "null") : out;
    constexpr std::uint64_t kNano = 1000000000;
    const Wide numerator = Wide { clock.units } * clock.scale;
    const Wide denominator = Wide { clock.rate } * (clock.sampleSize ? clock.sampleSize : 1u);
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    if (numerator <= UINT64_MAX && denominator <= UINT32_MAX) {
        // The common case, in 64 bits: the remainder is below 2^32.
        const auto n = static_cast<std::uint64_t>(numerator);
        const auto d = static_cast<std::uint64_t>(denominator);
        whole = n / d;
        fraction = ((n % d) * kNano + d / 2) / d;
    } else {
        const Wide wide = numerator / denominator;
        if (wide >= UINT64_MAX)
            return std::to_chars(out, out + 32, StreamClockTime(&clock)).ptr;
        whole = static_cast<std::uint64_t>(wide);
        fraction = static_cast<std::uint64_t>(((numerator % denominator) * kNano + denominator / 2) / denominator);
    }
    if (fraction == kNano) {
        ++whole;
        fraction = 0;
    }
    return putNanoseconds(putInteger(out, whole), fraction);
}

} // namespace

std::string writeFrames(HWND window, const std::string& path)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    const MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    if (!movie)
        return "the analysis window holds no movie";
    const bool json = path.ends_with(".json");

    // The kinds and clocks of the streams the rows are of; the rest are skipped.
    std::string_view kinds[kMaxStreams] = {};
    StreamClock clocks[kMaxStreams];
    std::uint32_t numbers[kMaxStreams] = {};
    const int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        StartStreamClock(movie, i, &clocks[i]);
        kinds[i] = StreamIsOfType(movie, i, streamtypeVIDEO) ? "video"
            : StreamIsOfType(movie, i, streamtypeAUDIO)      ? "audio"
                                                             : "";
    }

    RowSink sink(path);
    sink.advance(putText(sink.cursor(),
                         json ? "{\"schema\":2,\"columns\":[\"stream\",\"kind\",\"number\",\"time\",\"offset\",\"size\","
                                "\"keyframe\",\"empty\"],\"frames\":["
                              : "stream,kind,number,time,offset,size,keyframe,empty\n"));
    // The entries are read in place, one at a time; nothing of them is kept.
    const std::int32_t entries = movie->index
        ? static_cast<std::int32_t>(HostGetHandleSize(movie->index) / sizeof(IndexEntry))
        : 0;
    bool first = true;
    for (std::int32_t e = 0; e < entries && sink.ok(); ++e) {
        IndexEntry entry;
        std::memcpy(&entry, *movie->index + static_cast<std::size_t>(e) * sizeof entry, sizeof entry);
        const std::int16_t stream = ChunkStreamNumber(entry.ckid);
        if (stream < 0 || stream >= count || kinds[stream].empty())
            continue;
        char* out = sink.cursor();
        if (json)
            out = putText(out, first ? "[" : ",[");
        first = false;
        out = putInteger(out, static_cast<std::uint64_t>(stream));
        out = putText(out, json ? ",\"" : ",");
        out = putText(out, kinds[stream]);
        out = putText(out, json ? "\"," : ",");
        out = putInteger(out, numbers[stream]++);
        *out++ = ',';
        out = putTime(out, clocks[stream], json);
        AdvanceStreamClock(&clocks[stream], entry.dwChunkLength);
        *out++ = ',';
        out = putInteger(out, IndexEntryFilePosition(movie, e, entry.dwChunkOffset));
        *out++ = ',';
        out = putInteger(out, entry.dwChunkLength);
        out = putText(out, (entry.dwFlags & AVIIF_KEYFRAME) ? ",1," : ",0,");
        *out++ = entry.dwChunkLength == 0 ? '1' : '0';
        *out++ = json ? ']' : '\n';
        sink.advance(out);
    }
    if (json)
        sink.advance(putText(sink.cursor(), "]}\n"));
    return sink.finish();
}
