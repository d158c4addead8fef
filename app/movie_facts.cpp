#include "app/movie_facts.h"

#include "app/check_output.h"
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

constexpr int kSchema = 1;
constexpr FOURCC kListInfo = mmioFOURCC('I', 'N', 'F', 'O');
constexpr DWORD kCompressionRgb = 0;
constexpr DWORD kCompressionRle8 = 1;

// A quotient the report shows as 0 when its divisor is 0: null then.
json quotient(double value, double divisor)
{
    return divisor == 0.0 ? json(nullptr) : json(value);
}

// Four bytes in file order, as text; a zero byte ends it early.
std::string fourCC(DWORD code)
{
    char text[5] = {};
    std::memcpy(text, &code, 4);
    return toTerminalText(text);
}

json jsonText(const char* text)
{
    return text[0] ? json(toTerminalText(text)) : json(nullptr);
}

json fileSize(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    return static_cast<std::uint64_t>(status.st_size);
}

json videoTrack(const VideoFigures& video)
{
    json compressor = nullptr;
    if (video.compressorName[0] || video.compressorDescription[0])
        compressor = { { "name", jsonText(video.compressorName) }, { "description", jsonText(video.compressorDescription) } };
    json fourcc = video.compression == kCompressionRgb ? json(nullptr)
        : video.compression == kCompressionRle8       ? json("RLE8")
                                                       : json(fourCC(video.compression));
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
        { "width", video.width },
        { "height", video.height },
        { "depth", video.depth },
    };
}

json audioTrack(const AudioFigures& audio)
{
    json pcm = nullptr;
    if (!audio.compressed || audio.converted)
        pcm = { { "sample_rate", audio.rate }, { "channels", audio.stereo ? 2 : 1 }, { "bits", audio.bits } };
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
        { "compressor", audio.compressed && audio.converted ? jsonText(audio.compressorName) : json(nullptr) },
        { "duration", quotient(audio.duration, audio.rate) },
        { "chunks", audio.chunkCount },
        { "bytes", audio.byteTotal },
        { "sample_rate", audio.sourceRate },
        { "channels", audio.sourceChannels },
        { "bits", audio.sourceBits },
        { "pcm", pcm },
        { "compression_ratio", ratio },
    };
}

// Which index the figures come from.
const char* indexName(const MovieFacts& facts)
{
    return IndexSourceNameOf(facts.hasIndex ? facts.indexSource : kIndexNone).key;
}

// A text field of the host's timecode record, which may lack its terminator.
template <std::size_t N>
json timecodeText(const char (&field)[N])
{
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
    for (std::int32_t found = 0; found <= count; ++found) {
        if (!HostFindNextChunk(table, count, 0, kListInfo, &cursor, &size, &offset))
            break;
        HostChunkEntry entry;
        std::memcpy(&entry, *table + static_cast<std::size_t>(cursor - 1) * sizeof entry, sizeof entry);
        Handle data = ReadChunkData(movieRef, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size));
        if (!data)
            continue;
        std::string text(*data, static_cast<std::size_t>(size));
        HostDisposeHandle(data);
        items.push_back({ { "id", fourCC(entry.ckid) }, { "text", toTerminalText(text) } });
    }
    HostDisposeHandle(table);
    return items;
}

std::string jsonLine(const json& object)
{
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string movieFactsLine(const std::string& path, HWND window, const std::string& damage)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    if (!movie)
        return noMovieFactsLine(path, "the analysis window holds no movie");
    MovieRef movieRef = InstanceOf(instance)->movie;
    const MovieFacts* facts = InstanceOf(instance)->facts;
    if (!facts)
        return noMovieFactsLine(path, "the analysis window holds no facts of its movie");

    const MovieFigures& figures = facts->movie;
    json object = {
        { "schema", kSchema },
        { "path", path },
        { "file_size", fileSize(path) },
        { "status", damage.empty() ? "ok" : "damaged" },
        { "message", damage.empty() ? json(nullptr) : json(damage) },
        { "index", indexName(*facts) },
    };
    // Without video the movie has no duration of its own.
    json dataRate = figures.averageDataRate;
    json duration = nullptr;
    if (facts->videoTrackCount > 0) {
        const DWORD rate = facts->video[0].rate; // of the first video track, whose duration is the movie's
        duration = quotient(figures.duration, rate);
        dataRate = rate == 0 ? json(nullptr) : quotient(figures.averageDataRate, figures.duration);
    }
    object["data_rate"] = dataRate;
    object["duration"] = duration;
    object["video_tracks"] = figures.videoCount;
    object["audio_tracks"] = figures.audioCount;

    json tracks = json::array();
    for (int i = 0; i < facts->videoTrackCount; ++i)
        tracks.push_back(videoTrack(facts->video[i]));
    for (int i = 0; i < facts->audioTrackCount; ++i)
        tracks.push_back(audioTrack(facts->audio[i]));
    object["tracks"] = tracks;

    HostTimecodeInfo timecodes {};
    HostGetTimecodeInfo(movieRef, &timecodes);
    object["timecode"] = timecodeText(timecodes.timecode);
    object["user_timecode"] = timecodeText(timecodes.userTimecode);
    object["reel_name"] = timecodeText(timecodes.reelName);
    object["user_reel_name"] = timecodeText(timecodes.userReelName);
    object["info"] = infoItems(movieRef);
    if (facts->checked)
        object["findings"] = findingsJson(facts->findings);
    return jsonLine(object);
}

std::string noMovieFactsLine(const std::string& path, const std::string& why)
{
    return jsonLine({
        { "schema", kSchema },
        { "path", path },
        { "file_size", fileSize(path) },
        { "status", "no movie" },
        { "message", why },
    });
}
