// Helpers shared by the codec manager tests.
#pragma once

#include "platform/mmsystem/codec_library.h"

#include <fstream>
#include <string>

// Whether this process has libavcodec mapped, as the loader sees it, not as our
// own bookkeeping says.
inline bool codecLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libavcodec") != std::string::npos)
            return true;
    return false;
}

// The codec libraries seem absent for the life of the object.
class PretendCodecLibrariesAbsent {
public:
    PretendCodecLibrariesAbsent() { platform::pretendCodecLibraries(platform::CodecLibraries::Absent); }
    ~PretendCodecLibrariesAbsent() { platform::pretendCodecLibraries(platform::CodecLibraries::AsInstalled); }
    PretendCodecLibrariesAbsent(const PretendCodecLibrariesAbsent&) = delete;
    PretendCodecLibrariesAbsent& operator=(const PretendCodecLibrariesAbsent&) = delete;
};
