// libFuzzer target: a tampered module's resources through every reader of
// them (see resources_target.h). Every input must end without a crash, a hang,
// a leak or undefined behaviour, and give back everything it took.

#include "fuzz/resources_target.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (fuzz::RunResources(data, size) != 0)
        std::abort();
    return 0;
}
