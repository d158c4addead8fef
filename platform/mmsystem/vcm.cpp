// The compressors are libavcodec's decoders. Each open compressor is only its
// information record, made when it is located, so nothing held open depends on
// the library after that.

#include "platform/mmsystem/vcm.h"

#include "platform/mmsystem/codec_library.h"

#include <cstring>

namespace {

using platform::codecs::CodecId;

// The real manager took the type in either case.
FOURCC lowerCase(FOURCC code)
{
    FOURCC lowered = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        DWORD byte = (code >> shift) & 0xFF;
        if (byte >= 'A' && byte <= 'Z')
            byte += 'a' - 'A';
        lowered |= byte << shift;
    }
    return lowered;
}

// The header may be no more than a stream's format block cast to the record, so
// only the one field is read, and without assuming its alignment.
DWORD compressionOf(const BITMAPINFOHEADER* header)
{
    DWORD compression = 0;
    std::memcpy(&compression, reinterpret_cast<const char*>(header) + offsetof(BITMAPINFOHEADER, biCompression),
        sizeof compression);
    return compression;
}

CodecId decoderFor(DWORD compression)
{
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        const CodecId rle = platform::codecs::namedCodec(platform::codecs::NamedCodec::MicrosoftRle);
        return platform::codecs::hasDecoder(rle) ? rle : CodecId::None;
    }
    return platform::codecs::videoDecoderForTag(compression);
}

platform::codecs::SharedHandleTable<ICINFO>& compressors()
{
    static platform::codecs::SharedHandleTable<ICINFO> instance(1, 0xFF);
    return instance;
}

} // namespace

HIC ICLocate(DWORD fccType, DWORD /*fccHandler*/, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out, WORD mode)
{
    if (!in || lowerCase(fccType) != ICTYPE_VIDEO)
        return 0;
    if (mode != ICMODE_DECOMPRESS && mode != ICMODE_FASTDECOMPRESS)
        return 0;
    const DWORD compression = compressionOf(in);
    if (compression == BI_RGB)
        return 0;
    if (out && compressionOf(out) != BI_RGB)
        return 0;
    const CodecId codec = decoderFor(compression);
    if (codec == CodecId::None)
        return 0;
    const auto names = platform::codecs::codecNames(codec);
    if (!names)
        return 0;

    ICINFO info {};
    info.dwSize = sizeof(ICINFO);
    info.fccType = ICTYPE_VIDEO;
    // The run-length decoder was one compressor for both depths, known by its
    // own code rather than by the BI_ value.
    info.fccHandler = codec == platform::codecs::namedCodec(platform::codecs::NamedCodec::MicrosoftRle)
        ? mmioFOURCC('m', 'r', 'l', 'e')
        : compression;
    if (!names->intraOnly)
        info.dwFlags = VIDCF_TEMPORAL;
    info.dwVersion = platform::codecs::decoderLibraryVersion();
    info.dwVersionICM = ICVERSION;
    platform::codecs::copyName(info.szName, names->name);
    platform::codecs::copyName(info.szDescription, names->longName);
    platform::codecs::copyName(info.szDriver, platform::codecs::decoderLibraryName());
    return compressors().add(info);
}

DWORD ICGetInfo(HIC compressor, ICINFO* info, DWORD size)
{
    const auto record = compressors().find(compressor);
    if (!record || !info)
        return 0;
    const DWORD copied = size < sizeof(ICINFO) ? size : static_cast<DWORD>(sizeof(ICINFO));
    std::memcpy(info, &*record, copied);
    return copied;
}

LRESULT ICClose(HIC compressor) { return compressors().remove(compressor) ? ICERR_OK : ICERR_BADHANDLE; }

namespace platform {

std::size_t openCompressorCount() { return compressors().size(); }

} // namespace platform
