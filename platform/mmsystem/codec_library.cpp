// Loads libavcodec and libavformat on demand and answers the managers' few
// questions through them. The FFmpeg headers are used for declarations and
// layouts only: every function is resolved with dlsym, so nothing of FFmpeg is
// linked, and a library of another major version than the headers (whose
// structures may differ) is treated as missing.

#include "platform/mmsystem/codec_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/codec_desc.h>
#include <libavcodec/codec_par.h>
#include <libavformat/avformat.h>
}

#include <dlfcn.h>

#include <array>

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
void* openLibrary(const Names& names, std::string& openedName, ResolveAll resolveAll)
{
    for (const char* name : names) {
        void* library = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            continue;
        if (resolveAll(library)) {
            openedName = name;
            return library;
        }
        dlclose(library);
    }
    return nullptr;
}

bool load(Libraries& libs)
{
    Functions& f = libs.functions;
    void* avcodec = openLibrary(kAvcodecNames, libs.avcodecName, [&f](void* library) {
        return resolve(library, "avcodec_version", f.avcodecVersion)
            && resolve(library, "avcodec_find_decoder", f.findDecoder)
            && resolve(library, "avcodec_descriptor_get", f.descriptorGet)
            && resolve(library, "av_get_audio_frame_duration2", f.audioFrameDuration)
            && AV_VERSION_MAJOR(f.avcodecVersion()) == LIBAVCODEC_VERSION_MAJOR;
    });
    if (!avcodec)
        return false;
    std::string avformatName;
    void* avformat = openLibrary(kAvformatNames, avformatName, [&f](void* library) {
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

bool available() { return functions() != nullptr; }

CodecId videoDecoderForTag(FOURCC tag)
{
    const Functions* f = functions();
    return f ? decoderFor(*f, f->riffVideoTags(), tag) : CodecId::None;
}

CodecId audioDecoderForTag(WORD formatTag)
{
    const Functions* f = functions();
    return f ? decoderFor(*f, f->riffAudioTags(), formatTag) : CodecId::None;
}

bool hasDecoder(CodecId codec)
{
    const Functions* f = functions();
    return f && codec != CodecId::None && f->findDecoder(static_cast<AVCodecID>(codec)) != nullptr;
}

std::optional<CodecNames> codecNames(CodecId codec)
{
    const Functions* f = functions();
    if (!f)
        return std::nullopt;
    const AVCodecDescriptor* descriptor = f->descriptorGet(static_cast<AVCodecID>(codec));
    if (!descriptor)
        return std::nullopt;
    return CodecNames { descriptor->name ? descriptor->name : "", descriptor->long_name ? descriptor->long_name : "",
        (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0 };
}

std::string decoderLibraryName()
{
    if (!functions())
        return {};
    auto& libs = libraries();
    std::lock_guard lock(libs.mutex);
    return libs.avcodecName;
}

DWORD decoderLibraryVersion()
{
    const Functions* f = functions();
    return f ? f->avcodecVersion() : 0;
}

int audioFrameDuration(const AudioStreamParameters& stream, int bytes)
{
    const Functions* f = functions();
    if (!f || stream.codec == CodecId::None || bytes <= 0)
        return 0;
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
    const int duration = f->audioFrameDuration(&parameters, bytes);
    return duration > 0 ? duration : 0;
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
