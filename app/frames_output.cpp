#include "app/frames_output.h"

#include "app/messages.h"
#include "app/output_buffer.h"
#include "app/row_ranges.h"
#include "host/zelminfo.h"
#include "plugin/module/instance.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/stats/track_stats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Room for one row: at most 91 bytes (a JSON row's two brackets and comma,
// "99,\"video\",", a 10-digit number, a time of up to 20 digits and 9
// decimals, a 20-digit offset, a 10-digit size, the flags and the commas);
// the fixed-size copies of the first fields reach no further.
constexpr std::size_t kRowRoom = 128;

char* putText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The digits of `value`, two at a time from a table and inlined in the row
// loop: std::to_chars out of line was a third of the rows' time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs {};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

constexpr std::uint64_t kPowersOfTen[] = { 1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull };

inline __attribute__((always_inline)) char* putInteger(char* out, std::uint64_t value)
{
    // The number of digits from the number of bits (1233 / 4096 is just
    // under log10 of 2), corrected by one comparison.
    const auto bits = static_cast<std::size_t>(64 - __builtin_clzll(value | 1));
    std::size_t length = (bits * 1233) >> 12;
    length += length < 20 && value >= kPowersOfTen[length] ? 1 : 0;
    length += length == 0 ? 1 : 0;
    char* at = out + length;
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        at -= 2;
        std::memcpy(at, &kDigitPairs[pair], 2);
    }
    if (value >= 10)
        std::memcpy(at - 2, &kDigitPairs[static_cast<std::size_t>(value) * 2], 2);
    else
        *(at - 1) = static_cast<char>('0' + value);
    return out + length;
}

// A count written as decimal text and moved on by one in the text itself, so
// that a row's number costs no division.
class DecimalCounter {
public:
    explicit DecimalCounter(std::uint64_t start = 0)
    {
        char* end = std::to_chars(digits_, digits_ + kDigits, start).ptr;
        first_ = kDigits - static_cast<std::size_t>(end - digits_);
        std::memmove(digits_ + first_, digits_, kDigits - first_);
    }
    char* put(char* out) const
    {
        std::memcpy(out, digits_ + first_, kDigits);
        return out + (kDigits - first_);
    }
    void increment()
    {
        std::size_t i = kDigits;
        while (i > first_ && digits_[i - 1] == '9')
            digits_[--i] = '0';
        if (i > first_)
            ++digits_[i - 1];
        else
            digits_[--first_] = '1';
    }

private:
    static constexpr std::size_t kDigits = 20;
    char digits_[2 * kDigits] = {};
    std::size_t first_;
};

__extension__ typedef unsigned __int128 Wide;

// A stream's clock for the rows: where its next chunk starts, as the whole
// seconds and the remainder of units * scale / (rate * sample size), kept
// exactly and moved on by additions, so that a row needs no division for a
// video frame. Times are rounded to nanoseconds (nine decimals at most, their
// trailing zeros left out); shortest-form doubles would cost most of a row.
class RowClock {
public:
    explicit RowClock(const StreamClock& clock = {})
        : clock_(clock)
        , timed_(clock.rate != 0 && clock.scale != 0)
        , denominator_(Wide { clock.rate } * (clock.sampleSize ? clock.sampleSize : 1u))
    {
        if (!timed_)
            return;
        stepWhole_ = clock.scale / denominator_;
        stepRemainder_ = clock.scale % denominator_;
        // The decimals of every remainder of a small denominator (25 frames a
        // second, 1000 Hz), worked out once and shared by the clock's copies.
        if (denominator_ <= kCachedDenominators) {
            auto decimals = std::make_shared<std::vector<Decimals>>(static_cast<std::size_t>(denominator_));
            for (std::size_t r = 0; r < decimals->size(); ++r)
                (*decimals)[r] = decimalsOf(static_cast<std::uint64_t>(r));
            decimals_ = std::move(decimals);
        }
    }

    // The clock as the walk from the stream's start leaves it once `units`
    // (the StreamClock's count of chunks or bytes) have gone by: the whole
    // seconds and the remainder that the additions of advance() come to.
    void moveTo(std::uint64_t units)
    {
        clock_.units = units;
        if (!timed_)
            return;
        const Wide scaled = Wide { units } * clock_.scale;
        whole_ = scaled / denominator_;
        remainder_ = scaled % denominator_;
    }

    char* put(char* out, bool json) const
    {
        if (!timed_)
            return json ? putText(out, "null") : out;
        if (whole_ > UINT64_MAX)
            return std::to_chars(out, out + 32, StreamClockTime(&clock_)).ptr;
        std::uint64_t whole = static_cast<std::uint64_t>(whole_);
        Decimals decimals = decimals_ && remainder_ < decimals_->size()
            ? (*decimals_)[static_cast<std::size_t>(remainder_)]
            : decimalsOf(remainder_);
        if (decimals.carry)
            ++whole;
        // The whole seconds change once in many rows: their text is kept.
        if (whole != shownWhole_) {
            shownWhole_ = whole;
            shownWholeLength_ = static_cast<std::uint8_t>(std::to_chars(shownWholeText_, shownWholeText_ + 20, whole).ptr - shownWholeText_);
        }
        std::memcpy(out, shownWholeText_, sizeof shownWholeText_);
        out += shownWholeLength_;
        std::memcpy(out, decimals.text, sizeof decimals.text);
        return out + decimals.length;
    }

    void advance(std::uint32_t chunkLength)
    {
        AdvanceStreamClock(&clock_, chunkLength);
        if (!timed_)
            return;
        if (clock_.sampleSize == 0) {
            whole_ += stepWhole_;
            remainder_ += stepRemainder_;
        } else {
            const Wide added = Wide { chunkLength } * clock_.scale;
            if (added <= UINT64_MAX && denominator_ <= UINT64_MAX) {
                // A 64-bit division where it does; the 128-bit one is a call.
                const auto narrowAdded = static_cast<std::uint64_t>(added);
                const auto narrowDenominator = static_cast<std::uint64_t>(denominator_);
                whole_ += narrowAdded / narrowDenominator;
                remainder_ += narrowAdded % narrowDenominator;
            } else {
                whole_ += added / denominator_;
                remainder_ += added % denominator_;
            }
        }
        if (remainder_ >= denominator_) {
            remainder_ -= denominator_;
            ++whole_;
        }
    }

private:
    static constexpr Wide kCachedDenominators = 4096;
    struct Decimals {
        char text[10];
        std::uint8_t length;
        bool carry; // rounded up to the next whole second
    };

    Decimals decimalsOf(Wide remainder) const
    {
        constexpr std::uint64_t kNano = 1000000000;
        auto fraction = static_cast<std::uint64_t>((remainder * kNano + denominator_ / 2) / denominator_);
        Decimals decimals { { '.' }, 0, fraction == kNano };
        if (decimals.carry)
            fraction = 0;
        for (int i = 9; i >= 1; --i, fraction /= 10)
            decimals.text[i] = static_cast<char>('0' + fraction % 10);
        int length = 10;
        while (length > 1 && decimals.text[length - 1] == '0')
            --length;
        decimals.length = static_cast<std::uint8_t>(length == 1 ? 0 : length);
        return decimals;
    }

    StreamClock clock_;
    bool timed_;
    Wide denominator_;
    Wide stepWhole_ = 0;
    Wide stepRemainder_ = 0;
    Wide whole_ = 0;
    Wide remainder_ = 0;
    std::shared_ptr<const std::vector<Decimals>> decimals_;
    mutable std::uint64_t shownWhole_ = 0;
    mutable char shownWholeText_[20] = { '0' };
    mutable std::uint8_t shownWholeLength_ = 1;
};

// Index entries a range of rows is made of: their rows fill at most a piece
// of the output (some 340 KB in practice). Smaller ranges cost more in
// handing them over than the rows do.
constexpr std::size_t kRangeEntries = OutputBuffer::kPieceBytes / kRowRoom;

// Where a range's rows start in one stream: the stream's entries before the
// range, and the units its clock has counted by then.
struct StreamStart {
    std::uint64_t entries = 0;
    std::uint64_t units = 0;
};

// What the rows of every range are made from.
struct FrameRows {
    const MovieRecord* movie = nullptr;
    const char* index = nullptr;
    std::size_t entries = 0;
    int streams = 0; // of the report
    bool json = false;
    // "stream,kind," of each stream the rows are of; empty for the rest.
    struct RowStart {
        char text[16];
        std::size_t length;
    };
    RowStart starts[kMaxStreams] = {};
    std::vector<StreamClock> clocks; // at each stream's start
    std::vector<RowClock> rowClocks; // the same
    std::vector<StreamStart> before; // streams of range 0, then of range 1...

    std::size_t ranges() const { return (entries + kRangeEntries - 1) / kRangeEntries; }
    std::size_t rangeEnd(std::size_t range) const { return std::min(entries, (range + 1) * kRangeEntries); }

    IndexEntry entry(std::size_t e) const
    {
        IndexEntry entry;
        std::memcpy(&entry, index + e * sizeof entry, sizeof entry);
        return entry;
    }

    // The stream of a row, or -1 for an entry that has none.
    int rowStream(const IndexEntry& entry) const
    {
        const std::int16_t stream = ChunkStreamNumber(entry.ckid);
        return stream < 0 || stream >= streams || starts[stream].length == 0 ? -1 : stream;
    }
};

// The entries and clock units of each stream within one range, by the
// plug-in's own walk of a stream's clock.
void countRange(FrameRows& rows, std::size_t range)
{
    std::uint64_t entries[kMaxStreams] = {};
    StreamClock clocks[kMaxStreams];
    std::copy(rows.clocks.begin(), rows.clocks.end(), clocks);
    const std::size_t end = rows.rangeEnd(range);
    for (std::size_t e = range * kRangeEntries; e < end; ++e) {
        const IndexEntry entry = rows.entry(e);
        const int stream = rows.rowStream(entry);
        if (stream < 0)
            continue;
        ++entries[stream];
        AdvanceStreamClock(&clocks[stream], entry.dwChunkLength);
    }
    StreamStart* counts = &rows.before[range * static_cast<std::size_t>(rows.streams)];
    for (int i = 0; i < rows.streams; ++i)
        counts[i] = { entries[i], clocks[i].units };
}

// The counts of each range made into those of the ranges before it.
void addUpRanges(FrameRows& rows)
{
    const auto streams = static_cast<std::size_t>(rows.streams);
    std::vector<StreamStart> sum(streams);
    for (std::size_t range = 0; range < rows.ranges(); ++range) {
        for (std::size_t i = 0; i < streams; ++i) {
            StreamStart& start = rows.before[range * streams + i];
            const StreamStart within = start;
            start = sum[i];
            sum[i].entries += within.entries;
            sum[i].units += within.units;
        }
    }
}

char* putRange(const FrameRows& rows, std::size_t range, char* out)
{
    const auto streams = static_cast<std::size_t>(rows.streams);
    const StreamStart* before = &rows.before[range * streams];
    std::vector<RowClock> clocks = rows.rowClocks;
    std::vector<DecimalCounter> numbers(streams);
    // The JSON's first row, wherever it falls, has no comma before it.
    bool first = true;
    for (std::size_t i = 0; i < streams; ++i) {
        clocks[i].moveTo(before[i].units);
        numbers[i] = DecimalCounter(before[i].entries);
        first = first && before[i].entries == 0;
    }
    for (std::size_t e = range * kRangeEntries; e < rows.rangeEnd(range); ++e) {
        const IndexEntry entry = rows.entry(e);
        const int stream = rows.rowStream(entry);
        if (stream < 0)
            continue;
        if (rows.json)
            out = putText(out, first ? "[" : ",[");
        first = false;
        const FrameRows::RowStart& start = rows.starts[stream];
        std::memcpy(out, start.text, sizeof start.text);
        out += start.length;
        DecimalCounter& number = numbers[static_cast<std::size_t>(stream)];
        out = number.put(out);
        number.increment();
        *out++ = ',';
        RowClock& clock = clocks[static_cast<std::size_t>(stream)];
        out = clock.put(out, rows.json);
        clock.advance(entry.dwChunkLength);
        *out++ = ',';
        out = putInteger(out, IndexEntryFilePosition(rows.movie, static_cast<std::int32_t>(e), entry.dwChunkOffset));
        *out++ = ',';
        out = putInteger(out, entry.dwChunkLength);
        out = putText(out, (entry.dwFlags & AVIIF_KEYFRAME) ? ",1," : ",0,");
        *out++ = entry.dwChunkLength == 0 ? '1' : '0';
        *out++ = rows.json ? ']' : '\n';
    }
    return out;
}

} // namespace

std::string writeFrames(HWND window, const std::string& path)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    const MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    if (!movie)
        return "the analysis window holds no movie";

    FrameRows rows;
    rows.movie = movie;
    rows.json = path.ends_with(".json");
    rows.streams = ReportStreamCount(movie);
    for (int i = 0; i < rows.streams; ++i) {
        StreamClock clock;
        StartStreamClock(movie, i, &clock);
        rows.clocks.push_back(clock);
        rows.rowClocks.emplace_back(clock);
        const std::string_view kind = StreamIsOfType(movie, i, streamtypeVIDEO) ? "video"
            : StreamIsOfType(movie, i, streamtypeAUDIO)                         ? "audio"
                                                                                : "";
        if (!kind.empty()) {
            const std::string start = std::to_string(i) + (rows.json ? ",\"" : ",") + std::string(kind) + (rows.json ? "\"," : ",");
            std::memcpy(rows.starts[i].text, start.data(), start.size());
            rows.starts[i].length = start.size();
        }
    }
    // The entries are read in place; of them only a few counts a range are
    // kept, which let each range's rows be made on their own.
    if (movie->index) {
        rows.index = *movie->index;
        rows.entries = HostGetHandleSize(movie->index) / sizeof(IndexEntry);
    }
    const unsigned threads = rowThreads(rows.entries);
    OutputBuffer sink(path);
    if (sink.good()) {
        rows.before.resize(rows.ranges() * static_cast<std::size_t>(rows.streams));
        forEachRange(rows.ranges(), threads, [&](std::size_t range) { countRange(rows, range); });
        addUpRanges(rows);
    }
    sink.put(rows.json ? "{\"schema\":2,\"columns\":[\"stream\",\"kind\",\"number\",\"time\",\"offset\",\"size\","
                         "\"keyframe\",\"empty\"],\"frames\":["
                       : "stream,kind,number,time,offset,size,keyframe,empty\n");
    writeRanges(sink, sink.good() ? rows.ranges() : 0, kRangeEntries * kRowRoom, threads,
                [&](std::size_t range, char* at) { return putRange(rows, range, at); });
    if (rows.json)
        sink.put("]}\n");
    if (sink.finish())
        return {};
    if (sink.toStandardOutput())
        return "cannot write the frames to standard output";
    return "cannot write the frames: " + std::generic_category().message(sink.error());
}
