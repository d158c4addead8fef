/*
 * Turns the figures the plug-in keeps for one movie into a JSON object on a single line.
 * movieFactsLine goes from the window's record to the plug-in instance, reads its movie and facts,
 * and gathers tracks, other streams, timecode texts and INFO items from the helpers above it. When
 * the window holds no movie or no facts it falls back on noMovieFactsLine, which gives just the
 * path's fields, a status and a reason. Both begin with pathFields and end in jsonLine, so their
 * first fields and their encoding agree. Fields come out in the order they are added.
 */
#include "app/movie_facts.h"

#include "app/check_output.h"
#include "app/stats_output.h"
#include "app/text_output.h"
#include "host/zelminfo.h"
#include "plugin/movie/index_stats.h"
#include "platform/mmsystem/wave.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/module/instance.h"
#include "plugin/report/movie_facts.h"
#include "plugin/report/report_sections.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstring>

namespace {

// The fields in the order the schema lists them.
using json = nlohmann::ordered_json;

constexpr int kSchema = 2;
constexpr FOURCC kListInfo = mmioFOURCC('I', 'N', 'F', 'O');
// Uncompressed video has no code worth printing and gets null. RLE8 is stored as the number 1,
// which fourCC would print as \x01, so videoTrack names it itself.
constexpr DWORD kCompressionRgb = 0;
constexpr DWORD kCompressionRle8 = 1;

// A quotient the report shows as 0 when its divisor is 0: null then.
json quotient(double value, double divisor)
{
    // Nothing is divided here: `value` is the finished quotient and `divisor` is only tested.
    // Passing the dividend as `value` would print it undivided.
    return divisor == 0.0 ? json(nullptr) : json(value);
}

// Four bytes in file order, as text: printable ASCII as it is (a backslash
// doubled), every other byte as \xNN, so that no two codes read alike and
// none reads empty. Zero bytes that end a compressor's code are left out.
enum class TrailingZeros { Kept, Dropped };
std::string fourCC(DWORD code, TrailingZeros zeros = TrailingZeros::Dropped)
{
    // The first character sits in the lowest byte, as mmioFOURCC packs it, so on a little-endian
    // machine the copy has the bytes in file order.
    unsigned char bytes[4];
    std::memcpy(bytes, &code, 4);
    int length = 4;
    // At least one byte stays, so a code of 0 reads \x00 and not as empty text; D, I, B, 0 reads
    // DIB.
    while (zeros == TrailingZeros::Dropped && length > 1 && bytes[length - 1] == 0)
        --length;
    std::string text;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x80 matches no pattern and gets 0, which is refused, as
        // is a sequence cut off by the end of the text.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || text.size() - i < length)
            return false;
        // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. C3
        // A9 starts with 3, then (3 << 6) | 0x29 makes 0xE9.
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are no UTF-8.
        static constexpr std::uint32_t kLeast[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, so it is refused.
        if (code < kLeast[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// The name's bytes in hex when they are no UTF-8 (the path then shows U+FFFD
// for each stray byte), else null: two names never come out alike.
json pathBytes(const std::string& path)
{
    if (validUtf8(path))
        return nullptr;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // The bytes must be unsigned: a negative char shifted right would index before kHex. The byte
    // 0xFF gives "ff".
    for (unsigned char c : path) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}


json jsonText(const char* text)
{
    return text[0] ? json(toTerminalText(text)) : json(nullptr);
}

json fileSize(const std::string& path)
{
    struct stat status;
    // stat follows links, so a link to a movie gives the movie's size. A folder, a pipe or a path
    // that cannot be looked at gives null.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    return static_cast<std::uint64_t>(status.st_size);
}

json videoTrack(const VideoFigures& video, const MovieStats& stats)
{
    // Null only when name and description are both empty; with one of them present the object is
    // written and the other member is null.
    json compressor = nullptr;
    if (video.compressorName[0] || video.compressorDescription[0])
        compressor = { { "name", jsonText(video.compressorName) }, { "description", jsonText(video.compressorDescription) } };
    json fourcc = video.compression == kCompressionRgb ? json(nullptr)
        : video.compression == kCompressionRle8       ? json("RLE8")
                                                       : json(fourCC(video.compression));
    // Each quotient is paired with the divisor its figure depends on, so a zero scale makes the
    // frame rate null without touching the average frame size.
    return {
        { "kind", "video" },
        { "number", video.number },
        { "stream", video.stream },
        { "fourcc", fourcc },
        { "compressor", compressor },
        { "duration", quotient(video.duration, video.frameRate) },
        { "chunks", video.chunkCount },
        { "bytes", video.byteTotal },
        { "average_frame_bytes", quotient(video.averageChunkSize, video.length) },
        { "frames", { { "key", video.keyFrames }, { "delta", video.deltaFrames }, { "empty", video.emptyFrames } } },
        { "frame_rate", quotient(video.frameRate, video.scale) },
        { "frame_rate_rational", video.scale == 0 ? json(nullptr) : json { { "num", video.rate }, { "den", video.scale } } },
        { "width", video.width },
        { "height", video.height },
        { "depth", video.depth },
        { "stats", videoStatsOf(stats, video.stream) ? json(videoStatsJson(*videoStatsOf(stats, video.stream))) : json(nullptr) },
    };
}

json audioTrack(const AudioFigures& audio, const MovieStats& stats)
{
    // Stays null for compressed sound that was not converted; "bits" below follows it, since there
    // is then no PCM format to describe.
    json pcm = nullptr;
    if (!audio.compressed || audio.converted)
        pcm = { { "sample_rate", audio.rate }, { "channels", audio.stereo ? 2 : 1 }, { "bits", audio.bits } };
    // Uncompressed sound is 1.0 by definition. Converted sound takes the plug-in's ratio, or null
    // when the track has no bytes; compressed sound that was not converted stays null.
    json ratio = nullptr;
    if (!audio.compressed)
        ratio = 1.0;
    else if (audio.converted)
        ratio = quotient(audio.ratio, static_cast<double>(audio.byteTotal));
    return {
        { "kind", "audio" },
        { "number", audio.number },
        { "stream", audio.stream },
        { "format_tag", audio.formatTag },
        { "compressor", audio.compressed && audio.converted
                ? json { { "name", jsonText(audio.compressorName) }, { "description", nullptr } }
                : json(nullptr) },
        { "duration", quotient(audio.duration, audio.rate) },
        { "chunks", audio.chunkCount },
        { "bytes", audio.byteTotal },
        { "sample_rate", audio.sourceRate },
        { "channels", audio.sourceChannels },
        { "bits", pcm.is_null() ? json(nullptr) : json(audio.bits) },
        { "source_bits", audio.sourceBits },
        { "pcm", pcm },
        { "compression_ratio", ratio },
        { "stats", audioStatsOf(stats, audio.stream) ? json(audioStatsJson(*audioStatsOf(stats, audio.stream))) : json(nullptr) },
    };
}

// Which index the figures come from.
const char* indexName(const MovieFacts& facts)
{
    // Without an index the stored source is ignored and the name for kIndexNone is used.
    return IndexSourceNameOf(facts.hasIndex ? facts.indexSource : kIndexNone).key;
}

// A text field of the host's timecode record, which may lack its terminator.
template <std::size_t N>
json timecodeText(const char (&field)[N])
{
    // The extra byte ends a field that fills all N characters; a shorter one ends at its own
    // terminator.
    char text[N + 1];
    std::memcpy(text, field, N);
    text[N] = '\0';
    return jsonText(text);
}

json infoItems(MovieRef movieRef)
{
    json items = json::array();
    Handle table = nullptr;
    const std::int32_t count = HostGetChunkTable(movieRef, &table);
    std::int32_t cursor = 0;
    std::int32_t size = 0;
    std::int32_t offset = 0;
    // The search carries its place in `cursor` from call to call. The bound on `found` ends the
    // loop after count + 1 rounds even if the search kept succeeding.
    for (std::int32_t found = 0; found <= count; ++found) {
        if (!HostFindNextChunk(table, count, 0, kListInfo, &cursor, &size, &offset))
            break;
        HostChunkEntry entry;
        // The cursor counts from 1, so a cursor of 3 means the entry at index 2. Copying it out
        // avoids relying on the table's alignment.
        std::memcpy(&entry, *table + static_cast<std::size_t>(cursor - 1) * sizeof entry, sizeof entry);
        Handle data = ReadChunkData(movieRef, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size));
        if (!data)
            continue;
        // The text is built with its length, so zero bytes inside the chunk do not cut it short,
        // and it is copied before the handle is given back.
        std::string text(*data, static_cast<std::size_t>(size));
        HostDisposeHandle(data);
        items.push_back({ { "id", fourCC(entry.ckid, TrailingZeros::Kept) }, { "text", toTerminalText(text) } });
    }
    HostDisposeHandle(table);
    return items;
}

std::string jsonLine(const json& object)
{
    // An indent of -1 keeps the object on one line, and line ends inside strings are escaped.
    // Bytes that are no UTF-8 become U+FFFD; the default handler would throw, for instance on an
    // oddly named path.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Streams that are neither video nor audio: their type, handler and counts.
json otherStreams(const MovieRecord* movie)
{
    json streams = json::array();
    const int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        const AVIStreamHeader* header = StreamHeaderAt(movie, i);
        // Skipped streams still use up their number: with video 0, audio 1 and text 2, the text
        // stream is listed as 2.
        if (!header || header->fccType == streamtypeVIDEO || header->fccType == streamtypeAUDIO)
            continue;
        IndexCounts counts;
        CountIndexStream(movie->index, static_cast<std::int16_t>(i), 0, &counts);
        streams.push_back({ { "stream", i }, { "kind", fourCC(header->fccType, TrailingZeros::Kept) },
            { "fourcc", header->fccHandler == 0 ? json(nullptr) : json(fourCC(header->fccHandler)) },
            { "chunks", counts.chunkCount }, { "bytes", counts.byteTotal } });
    }
    return streams;
}

json pathFields(const std::string& path)
{
    return { { "schema", kSchema }, { "path", path }, { "path_hex", pathBytes(path) }, { "file_size", fileSize(path) } };
}

} // namespace

std::string movieFactsLine(const std::string& path, HWND window, const std::string& damage, const MovieStats& stats)
{
    // Each step of this chain may yield null, and the test on `movie` catches them all. The later
    // uses of `instance` rely on that test.
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    if (!movie)
        return noMovieFactsLine(path, "the analysis window holds no movie");
    MovieRef movieRef = InstanceOf(instance)->movie;
    // Borrowed from the instance; it is read here and not freed.
    const MovieFacts* facts = InstanceOf(instance)->facts;
    if (!facts)
        return noMovieFactsLine(path, "the analysis window holds no facts of its movie");

    const MovieFigures& figures = facts->movie;
    json object = pathFields(path);
    // A damaged movie still gets all its figures; `damage` changes just the status and the
    // message.
    object.update(json {
        { "status", damage.empty() ? "ok" : "damaged" },
        { "message", damage.empty() ? json(nullptr) : json(damage) },
        { "index", indexName(*facts) },
    });
    // Without video the movie lasts as its first audio track.
    json dataRate = figures.averageDataRate;
    // Stays null for a movie with neither video nor audio tracks, whose data rate is then passed
    // on as the plug-in has it.
    json duration = nullptr;
    if (facts->videoTrackCount > 0) {
        const DWORD rate = facts->video[0].rate; // of the first video track, whose duration is the movie's
        duration = quotient(figures.duration, rate);
        // The data rate depends on the duration, which in turn depends on the rate, so a zero in
        // either makes it null.
        dataRate = rate == 0 ? json(nullptr) : quotient(figures.averageDataRate, figures.duration);
    } else if (facts->audioTrackCount > 0) {
        duration = quotient(facts->audio[0].duration, facts->audio[0].rate);
    }
    object["data_rate"] = dataRate;
    object["duration"] = duration;
    object["video_tracks"] = figures.videoCount;
    object["audio_tracks"] = figures.audioCount;

    // Video tracks come first whatever their place in the file; each track's "stream" tells that
    // place.
    json tracks = json::array();
    for (int i = 0; i < facts->videoTrackCount; ++i)
        tracks.push_back(videoTrack(facts->video[i], stats));
    for (int i = 0; i < facts->audioTrackCount; ++i)
        tracks.push_back(audioTrack(facts->audio[i], stats));
    object["tracks"] = tracks;
    object["other_streams"] = otherStreams(movie);
    object["interleave"] = stats.record() ? interleaveJson(stats.record()->interleave) : json(nullptr);

    // Zeroed first, so a field the host leaves alone reads as empty and comes out as null.
    HostTimecodeInfo timecodes {};
    HostGetTimecodeInfo(movieRef, &timecodes);
    object["timecode"] = timecodeText(timecodes.timecode);
    object["user_timecode"] = timecodeText(timecodes.userTimecode);
    object["reel_name"] = timecodeText(timecodes.reelName);
    object["user_reel_name"] = timecodeText(timecodes.userReelName);
    object["info"] = infoItems(movieRef);
    // An unchecked movie has no "findings" field at all, which tells it apart from one that was
    // checked.
    if (facts->checked)
        object["findings"] = findingsJson(facts->findings);
    return jsonLine(object);
}

std::string noMovieFactsLine(const std::string& path, const std::string& why)
{
    // The file size is looked up here too, so a path that does not exist gets null for it.
    json object = pathFields(path);
    object["status"] = "no movie";
    object["message"] = why;
    return jsonLine(object);
}
