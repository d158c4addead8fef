#include "app/frames_output.h"

#include "app/messages.h"
#include "app/output_buffer.h"
#include "host/zelminfo.h"
#include "plugin/module/instance.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/stats/track_stats.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Room for one row: eight fields of at most 20 digits each, a kind's name and
// the punctuation.
constexpr std::size_t kRowRoom = 256;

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
    DecimalCounter() { digits_[kDigits - 1] = '0'; }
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
    std::size_t first_ = kDigits - 1;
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
        // second, 1000 Hz), worked out once.
        if (denominator_ <= kCachedDenominators) {
            decimals_.resize(static_cast<std::size_t>(denominator_));
            for (std::size_t r = 0; r < decimals_.size(); ++r)
                decimals_[r] = decimalsOf(static_cast<std::uint64_t>(r));
        }
    }

    char* put(char* out, bool json) const
    {
        if (!timed_)
            return json ? putText(out, "null") : out;
        if (whole_ > UINT64_MAX)
            return std::to_chars(out, out + 32, StreamClockTime(&clock_)).ptr;
        std::uint64_t whole = static_cast<std::uint64_t>(whole_);
        Decimals decimals = remainder_ < decimals_.size() ? decimals_[static_cast<std::size_t>(remainder_)]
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
    std::vector<Decimals> decimals_;
    mutable std::uint64_t shownWhole_ = 0;
    mutable char shownWholeText_[20] = { '0' };
    mutable std::uint8_t shownWholeLength_ = 1;
};

} // namespace

std::string writeFrames(HWND window, const std::string& path)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    const MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    if (!movie)
        return "the analysis window holds no movie";
    const bool json = path.ends_with(".json");

    // The clocks, counts and row starts ("stream,kind,") of the streams the
    // rows are of; the rest are skipped.
    struct RowStart {
        char text[16];
        std::size_t length;
    };
    RowStart starts[kMaxStreams] = {};
    std::vector<RowClock> clocks(kMaxStreams);
    std::vector<DecimalCounter> numbers(kMaxStreams);
    const int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        StreamClock clock;
        StartStreamClock(movie, i, &clock);
        clocks[static_cast<std::size_t>(i)] = RowClock(clock);
        const std::string_view kind = StreamIsOfType(movie, i, streamtypeVIDEO) ? "video"
            : StreamIsOfType(movie, i, streamtypeAUDIO)                         ? "audio"
                                                                                : "";
        if (!kind.empty()) {
            const std::string start = std::to_string(i) + (json ? ",\"" : ",") + std::string(kind) + (json ? "\"," : ",");
            std::memcpy(starts[i].text, start.data(), start.size());
            starts[i].length = start.size();
        }
    }

    OutputBuffer sink(path);
    sink.put(json ? "{\"schema\":2,\"columns\":[\"stream\",\"kind\",\"number\",\"time\",\"offset\",\"size\","
                    "\"keyframe\",\"empty\"],\"frames\":["
                  : "stream,kind,number,time,offset,size,keyframe,empty\n");
    // The entries are read in place, one at a time; nothing of them is kept.
    const std::int32_t entries = movie->index
        ? static_cast<std::int32_t>(HostGetHandleSize(movie->index) / sizeof(IndexEntry))
        : 0;
    bool first = true;
    for (std::int32_t e = 0; e < entries && sink.good(); ++e) {
        IndexEntry entry;
        std::memcpy(&entry, *movie->index + static_cast<std::size_t>(e) * sizeof entry, sizeof entry);
        const std::int16_t stream = ChunkStreamNumber(entry.ckid);
        if (stream < 0 || stream >= count || starts[stream].length == 0)
            continue;
        char* out = sink.reserve(kRowRoom);
        if (json)
            out = putText(out, first ? "[" : ",[");
        first = false;
        std::memcpy(out, starts[stream].text, sizeof starts[stream].text);
        out += starts[stream].length;
        DecimalCounter& number = numbers[static_cast<std::size_t>(stream)];
        out = number.put(out);
        number.increment();
        *out++ = ',';
        RowClock& clock = clocks[static_cast<std::size_t>(stream)];
        out = clock.put(out, json);
        clock.advance(entry.dwChunkLength);
        *out++ = ',';
        out = putInteger(out, IndexEntryFilePosition(movie, e, entry.dwChunkOffset));
        *out++ = ',';
        out = putInteger(out, entry.dwChunkLength);
        out = putText(out, (entry.dwFlags & AVIIF_KEYFRAME) ? ",1," : ",0,");
        *out++ = entry.dwChunkLength == 0 ? '1' : '0';
        *out++ = json ? ']' : '\n';
        sink.wrote(out);
    }
    if (json)
        sink.put("]}\n");
    if (sink.finish())
        return {};
    if (sink.toStandardOutput())
        return "cannot write the frames to standard output";
    return "cannot write the frames: " + std::generic_category().message(sink.error());
}
