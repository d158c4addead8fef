// libFuzzer target: the data-rate series and the graph renderer on their own
// (see graph_target.h). Every input must end without a crash, a hang, a leak
// or undefined behaviour, and give back everything it took.

#include "fuzz/graph_target.h"
#include "fuzz/load_plugin.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (fuzz::RunGraph(data, size) != 0)
        std::abort();
    return 0;
}
