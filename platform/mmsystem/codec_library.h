// The machine's codec libraries (libavcodec and libavformat), which stand behind
// the video compressor manager and the audio compression manager. They are opened
// with dlopen on the first question that needs them, never at start-up and never
// linked, so that a program whose movies need no codec never loads them and a
// machine without them merely has no compressors installed.
//
// Nothing of FFmpeg's own headers shows here: codec ids are passed around as an
// opaque number and the few values the managers need are asked for by name.
#pragma once

#include "platform/kernel/handle_table.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::codecs {

// libavcodec's codec id. 0 is "none".
enum class CodecId : int { None = 0 };

// The codecs the managers name themselves rather than find through a tag table.
enum class NamedCodec { MicrosoftRle, MpegLayer1, MpegLayer2, MpegLayer3 };

// Known at build time from the headers; asking does not load anything.
CodecId namedCodec(NamedCodec codec);

// Loads the libraries on the first call; true when both are there, of the
// version this build was made against, with every function we use.
bool available();

// The codec that libavformat's AVI tables give for a video FourCC (compared
// without regard to case, as libavformat does) or an audio format tag, provided
// libavcodec has a decoder for it. None when there is none or no library.
CodecId videoDecoderForTag(FOURCC tag);
CodecId audioDecoderForTag(WORD formatTag);
bool hasDecoder(CodecId codec);

struct CodecNames {
    std::string name; // e.g. "cinepak"
    std::string longName; // e.g. "Cinepak"
    bool intraOnly = false; // every frame is coded on its own (JPEG, DV, …)
};
// The codec descriptor's names and properties, or nothing without the library.
std::optional<CodecNames> codecNames(CodecId codec);

// The library file that decodes, and its version number, for information records.
std::string decoderLibraryName();
DWORD decoderLibraryVersion();

// An audio stream as libavcodec is told about it to size a block.
struct AudioStreamParameters {
    CodecId codec = CodecId::None;
    WORD formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bitsPerCodedSample = 0;
    std::int64_t bitRate = 0;
};
// Samples per channel in `bytes` bytes of the stream, as libavcodec works it out;
// 0 when it cannot tell or the library is not there.
int audioFrameDuration(const AudioStreamParameters& stream, int bytes);

// Copies `text` into a fixed name field of an information record, cut to fit and
// always zero-terminated; the rest of the field is zeroed.
template <std::size_t Size>
void copyName(char (&field)[Size], std::string_view text)
{
    static_assert(Size > 0);
    const std::size_t length = text.size() < Size - 1 ? text.size() : Size - 1;
    for (std::size_t i = 0; i < Size; ++i)
        field[i] = i < length ? text[i] : '\0';
}

// Handles the two managers hand out: small nonzero numbers from a fixed range,
// given out in turn and skipping those in use, so that a handle just closed stays
// invalid for a good while and closing it again fails instead of closing another.
// The managers are called from more than one thread, so the table is locked.
template <typename Entry>
class SharedHandleTable {
public:
    SharedHandleTable(HANDLE first, HANDLE last)
        : entries({ first, last })
    {
    }

    // 0 when every handle of the range is in use.
    HANDLE add(Entry entry)
    {
        std::lock_guard lock(mutex);
        return entries.add(std::move(entry));
    }

    // A copy, so that no reference outlives the lock.
    std::optional<Entry> find(HANDLE handle) const
    {
        std::lock_guard lock(mutex);
        const Entry* entry = entries.find(handle);
        if (!entry)
            return std::nullopt;
        return *entry;
    }

    bool remove(HANDLE handle)
    {
        std::lock_guard lock(mutex);
        return entries.remove(handle);
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex);
        return entries.size();
    }

private:
    mutable std::mutex mutex;
    platform::HandleTable<HANDLE, Entry> entries;
};

} // namespace platform::codecs

namespace platform {

enum class CodecLibraries {
    AsInstalled,
    Absent, // behave as if neither library could be loaded
};
// Test seam. Pretending the libraries absent does not unload them; it only makes
// every question answer as it would without them, and keeps them from loading.
void pretendCodecLibraries(CodecLibraries state);

} // namespace platform
