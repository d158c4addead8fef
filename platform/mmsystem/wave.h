// Wave format records, as stored in an audio stream's format. They are packed,
// as the 16-bit system laid them out: WAVEFORMAT is 14 bytes, PCMWAVEFORMAT 16,
// and WAVEFORMATEX 18 followed by cbSize bytes of the codec's own.
#pragma once

#include "platform/types.h"

#include <cstddef>

inline constexpr WORD WAVE_FORMAT_PCM = 1;
// The codec is named by a GUID in the extension rather than by the tag.
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)

struct WAVEFORMAT {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
};

struct PCMWAVEFORMAT {
    WAVEFORMAT wf;
    WORD wBitsPerSample;
};

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize; // bytes of the codec's own that follow
};

#pragma pack(pop)

static_assert(sizeof(WAVEFORMAT) == 14);
static_assert(sizeof(PCMWAVEFORMAT) == 16);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == offsetof(PCMWAVEFORMAT, wBitsPerSample));
