// libFuzzer entry for the movie check; see README.md.
#include "fuzz/check_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::RunCheck(data, size);
}
