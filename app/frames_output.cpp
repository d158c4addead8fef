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
#include <system_error>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// Where the rows go: a file written through the platform, or standard output.
class RowSink {
public:
    explicit RowSink(const std::string& path)
        : toStandardOutput_(path == "-")
    {
        if (!toStandardOutput_ && !file_.open(path))
            failed_ = true;
        buffer_.reserve(kFlushSize * 2);
    }
    std::string& buffer() { return buffer_; }
    void flushIfFull()
    {
        if (buffer_.size() >= kFlushSize)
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
        if (!failed_ && !buffer_.empty())
            failed_ = toStandardOutput_ ? !writeOut(buffer_) : !file_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    bool toStandardOutput_;
    bool failed_ = false;
    platform::AtomicFile file_;
    std::string buffer_;
};

void appendInteger(std::string& out, std::uint64_t value)
{
    char text[24];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

void appendTime(std::string& out, const StreamClock& clock, bool json)
{
    if (clock.rate == 0 || clock.scale == 0) {
        if (json)
            out += "null";
        return;
    }
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, StreamClockTime(&clock));
    out.append(text, end);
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
    const char* kinds[kMaxStreams] = {};
    StreamClock clocks[kMaxStreams];
    std::uint32_t numbers[kMaxStreams] = {};
    const int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        StartStreamClock(movie, i, &clocks[i]);
        kinds[i] = StreamIsOfType(movie, i, streamtypeVIDEO) ? "video"
            : StreamIsOfType(movie, i, streamtypeAUDIO)      ? "audio"
                                                             : nullptr;
    }

    RowSink sink(path);
    std::string& out = sink.buffer();
    out += json ? "{\"schema\":2,\"columns\":[\"stream\",\"kind\",\"number\",\"time\",\"offset\",\"size\",\"keyframe\","
                  "\"empty\"],\"frames\":["
                : "stream,kind,number,time,offset,size,keyframe,empty\n";
    // The entries are read in place, one at a time; nothing of them is kept.
    const std::int32_t entries = movie->index
        ? static_cast<std::int32_t>(HostGetHandleSize(movie->index) / sizeof(IndexEntry))
        : 0;
    bool first = true;
    for (std::int32_t e = 0; e < entries && sink.ok(); ++e) {
        IndexEntry entry;
        std::memcpy(&entry, *movie->index + static_cast<std::size_t>(e) * sizeof entry, sizeof entry);
        const std::int16_t stream = ChunkStreamNumber(entry.ckid);
        if (stream < 0 || stream >= count || !kinds[stream])
            continue;
        if (json)
            out += first ? "[" : ",[";
        first = false;
        appendInteger(out, static_cast<std::uint64_t>(stream));
        out += json ? ",\"" : ",";
        out += kinds[stream];
        out += json ? "\"," : ",";
        appendInteger(out, numbers[stream]++);
        out += ',';
        appendTime(out, clocks[stream], json);
        AdvanceStreamClock(&clocks[stream], entry.dwChunkLength);
        out += ',';
        appendInteger(out, IndexEntryFilePosition(movie, e, entry.dwChunkOffset));
        out += ',';
        appendInteger(out, entry.dwChunkLength);
        out += (entry.dwFlags & AVIIF_KEYFRAME) ? ",1," : ",0,";
        out += entry.dwChunkLength == 0 ? '1' : '0';
        out += json ? ']' : '\n';
        sink.flushIfFull();
    }
    if (json)
        out += "]}\n";
    return sink.finish();
}
