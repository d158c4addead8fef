// Loads libavcodec and libavformat on demand and answers the managers' few
// questions through them. The FFmpeg headers are used for declarations and
// layouts only: every function is resolved with dlsym, so nothing of FFmpeg is
// linked, and a library of another major version than the headers (whose
// structures may differ) is treated as missing.

#include "platform/mmsystem/codec_library.h"

#include "platform/mmsystem/codec_facts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/codec_desc.h>
#include <libavcodec/codec_par.h>
#include <libavformat/avformat.h>
}

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <charconv>
#include <sstream>
#include <vector>

namespace {

// The name with the major version the build was made against comes first; the
// plain name (the development link) is a fallback and passes the version check
// only when it is the same library.
constexpr std::array kAvcodecNames { "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), "libavcodec.so" };
constexpr std::array kAvformatNames { "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "libavformat.so" };

struct Functions {
    decltype(&avcodec_version) avcodecVersion = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_descriptor_get) descriptorGet = nullptr;
    decltype(&av_get_audio_frame_duration2) audioFrameDuration = nullptr;
    decltype(&avformat_version) avformatVersion = nullptr;
    decltype(&avformat_get_riff_video_tags) riffVideoTags = nullptr;
    decltype(&avformat_get_riff_audio_tags) riffAudioTags = nullptr;
    decltype(&av_codec_get_id) codecGetId = nullptr;
};

enum class LoadState { NotTried, Loaded, Failed };

struct Libraries {
    std::mutex mutex;
    LoadState state = LoadState::NotTried;
    platform::CodecLibraries pretended = platform::CodecLibraries::AsInstalled;
    Functions functions;
    std::string avcodecName;
    // Where the loader found the two libraries: what the remembered facts
    // were learnt from.
    std::vector<std::string> paths;
};

Libraries& libraries()
{
    static Libraries instance;
    return instance;
}

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Opens the first of `names` that loads, has every symbol `resolveAll` asks for
// and the expected major version. The library stays open for the life of the
// process, as the system kept a driver loaded once it was opened.
template <typename Names, typename ResolveAll>
void* openLibrary(const Names& names, std::string& openedName, std::vector<std::string>& paths, ResolveAll resolveAll)
{
    for (const char* name : names) {
        void* library = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            continue;
        if (resolveAll(library)) {
            openedName = name;
            link_map* map = nullptr;
            if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0] == '/')
                paths.emplace_back(map->l_name);
            return library;
        }
        dlclose(library);
    }
    return nullptr;
}

bool load(Libraries& libs)
{
    Functions& f = libs.functions;
    std::vector<std::string> paths;
    void* avcodec = openLibrary(kAvcodecNames, libs.avcodecName, paths, [&f](void* library) {
        return resolve(library, "avcodec_version", f.avcodecVersion)
            && resolve(library, "avcodec_find_decoder", f.findDecoder)
            && resolve(library, "avcodec_descriptor_get", f.descriptorGet)
            && resolve(library, "av_get_audio_frame_duration2", f.audioFrameDuration)
            && AV_VERSION_MAJOR(f.avcodecVersion()) == LIBAVCODEC_VERSION_MAJOR;
    });
    if (!avcodec)
        return false;
    std::string avformatName;
    void* avformat = openLibrary(kAvformatNames, avformatName, paths, [&f](void* library) {
        return resolve(library, "avformat_version", f.avformatVersion)
            && resolve(library, "avformat_get_riff_video_tags", f.riffVideoTags)
            && resolve(library, "avformat_get_riff_audio_tags", f.riffAudioTags)
            && resolve(library, "av_codec_get_id", f.codecGetId)
            && AV_VERSION_MAJOR(f.avformatVersion()) == LIBAVFORMAT_VERSION_MAJOR;
    });
    if (!avformat) {
        dlclose(avcodec);
        return false;
    }
    // Facts are remembered only when both files are known.
    if (paths.size() == 2)
        libs.paths = std::move(paths);
    return true;
}

// The functions, or null when the libraries are missing (or pretended to be).
// A failed load is not tried again: the machine's libraries do not come and go.
const Functions* functions()
{
    auto& libs = libraries();
    std::lock_guard lock(libs.mutex);
    if (libs.pretended == platform::CodecLibraries::Absent)
        return nullptr;
    if (libs.state == LoadState::NotTried)
        libs.state = load(libs) ? LoadState::Loaded : LoadState::Failed;
    return libs.state == LoadState::Loaded ? &libs.functions : nullptr;
}

bool pretendedAbsent()
{
    auto& libs = libraries();
    std::lock_guard lock(libs.mutex);
    return libs.pretended == platform::CodecLibraries::Absent;
}

std::vector<std::string> libraryPaths()
{
    auto& libs = libraries();
    std::lock_guard lock(libs.mutex);
    return libs.paths;
}

// The answer to `question`: remembered from an earlier run while the libraries
// are the same files, else asked of them (loading them) with `ask`, which
// gives the answer as text or nothing when the libraries are missing.
template <typename Ask>
std::optional<std::string> answer(const std::string& question, Ask ask)
{
    if (pretendedAbsent())
        return std::nullopt;
    if (std::optional<std::string> known = platform::codecs::recalledFact(question))
        return known;
    const Functions* f = functions();
    if (!f)
        return std::nullopt;
    std::string answered = ask(*f);
    platform::codecs::rememberFact(question, answered, libraryPaths());
    return answered;
}

// A number written by std::to_string, or `fallback` when the text is none.
template <typename Number>
Number parsed(const std::string& text, Number fallback)
{
    Number value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

int askFrameDuration(const Functions& f, const platform::codecs::AudioStreamParameters& stream, int bytes)
{
    // Filled as libavformat's AVI reader fills it from the stream's format; no
    // extra data, which the sizing of the codecs we meet in AVI files never needs.
    AVCodecParameters parameters {};
    parameters.codec_type = AVMEDIA_TYPE_AUDIO;
    parameters.codec_id = static_cast<AVCodecID>(stream.codec);
    parameters.codec_tag = stream.formatTag;
    parameters.ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    parameters.ch_layout.nb_channels = stream.channels;
    parameters.sample_rate = stream.sampleRate;
    parameters.block_align = stream.blockAlign;
    parameters.bits_per_coded_sample = stream.bitsPerCodedSample;
    parameters.bit_rate = stream.bitRate;
    const int duration = f.audioFrameDuration(&parameters, bytes);
    return duration > 0 ? duration : 0;
}

platform::codecs::CodecId decoderFor(const Functions& f, const AVCodecTag* table, unsigned tag)
{
    const AVCodecTag* const tables[] = { table, nullptr };
    const AVCodecID id = f.codecGetId(tables, tag);
    if (id == AV_CODEC_ID_NONE || !f.findDecoder(id))
        return platform::codecs::CodecId::None;
    return static_cast<platform::codecs::CodecId>(id);
}

} // namespace

namespace platform::codecs {

CodecId namedCodec(NamedCodec codec)
{
    switch (codec) {
    case NamedCodec::MicrosoftRle:
        return static_cast<CodecId>(AV_CODEC_ID_MSRLE);
    case NamedCodec::MpegLayer1:
        return static_cast<CodecId>(AV_CODEC_ID_MP1);
    case NamedCodec::MpegLayer2:
        return static_cast<CodecId>(AV_CODEC_ID_MP2);
    case NamedCodec::MpegLayer3:
        return static_cast<CodecId>(AV_CODEC_ID_MP3);
    }
    return CodecId::None;
}

bool available()
{
    return answer("available", [](const Functions&) { return std::string("1"); }).has_value();
}

CodecId videoDecoderForTag(FOURCC tag)
{
    auto known = answer("video " + std::to_string(tag), [tag](const Functions& f) {
        return std::to_string(static_cast<int>(decoderFor(f, f.riffVideoTags(), tag)));
    });
    return known ? static_cast<CodecId>(parsed(*known, 0)) : CodecId::None;
}

CodecId audioDecoderForTag(WORD formatTag)
{
    auto known = answer("audio " + std::to_string(formatTag), [formatTag](const Functions& f) {
        return std::to_string(static_cast<int>(decoderFor(f, f.riffAudioTags(), formatTag)));
    });
    return known ? static_cast<CodecId>(parsed(*known, 0)) : CodecId::None;
}

bool hasDecoder(CodecId codec)
{
    if (codec == CodecId::None)
        return false;
    auto known = answer("decoder " + std::to_string(static_cast<int>(codec)), [codec](const Functions& f) {
        return std::string(f.findDecoder(static_cast<AVCodecID>(codec)) ? "1" : "0");
    });
    return known && *known == "1";
}

// Remembered as "-" for no descriptor, else "=", "I" for an intra-only codec or
// "P" for one that predicts frames, the name, a tab, the long name.
std::optional<CodecNames> codecNames(CodecId codec)
{
    auto known = answer("codec " + std::to_string(static_cast<int>(codec)), [codec](const Functions& f) {
        const AVCodecDescriptor* descriptor = f.descriptorGet(static_cast<AVCodecID>(codec));
        if (!descriptor)
            return std::string("-");
        return std::string("=") + ((descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0 ? "I" : "P")
            + (descriptor->name ? descriptor->name : "") + "\t" + (descriptor->long_name ? descriptor->long_name : "");
    });
    if (!known || known->size() < 2 || (*known)[0] != '=' || ((*known)[1] != 'I' && (*known)[1] != 'P'))
        return std::nullopt;
    const auto tab = known->find('\t');
    if (tab == std::string::npos)
        return std::nullopt;
    return CodecNames { known->substr(2, tab - 2), known->substr(tab + 1), (*known)[1] == 'I' };
}

std::string decoderLibraryName()
{
    auto known = answer("library name", [](const Functions&) {
        auto& libs = libraries();
        std::lock_guard lock(libs.mutex);
        return libs.avcodecName;
    });
    return known ? *known : std::string();
}

DWORD decoderLibraryVersion()
{
    auto known = answer("library version", [](const Functions& f) { return std::to_string(f.avcodecVersion()); });
    return known ? parsed<DWORD>(*known, 0) : 0;
}

int audioFrameDuration(const AudioStreamParameters& stream, int bytes)
{
    if (stream.codec == CodecId::None || bytes <= 0)
        return 0;
    std::ostringstream question;
    question << "frames " << static_cast<int>(stream.codec) << ' ' << stream.formatTag << ' ' << stream.channels << ' '
             << stream.sampleRate << ' ' << stream.blockAlign << ' ' << stream.bitsPerCodedSample << ' '
             << stream.bitRate << ' ' << bytes;
    auto known = answer(question.str(), [&stream, bytes](const Functions& f) {
        return std::to_string(askFrameDuration(f, stream, bytes));
    });
    return known ? parsed(*known, 0) : 0;
}

} // namespace platform::codecs

namespace platform {

void pretendCodecLibraries(CodecLibraries state)
{
    auto& libs = libraries();
    std::lock_guard lock(libs.mutex);
    libs.pretended = state;
}

} // namespace platform
