// libFuzzer target: the whole analysis of an in-memory movie (see
// analysis_target.h). Every input must end without a crash, a hang, a leak or
// undefined behaviour, and give back everything it took.

#include "fuzz/analysis_target.h"
#include "fuzz/load_plugin.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (fuzz::RunAnalysis(data, size) != 0)
        std::abort();
    return 0;
}
