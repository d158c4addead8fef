// libFuzzer target: the data-rate series and the graph renderer on their own
// (see graph_target.h). Every input must end without a crash, a hang, a leak
// or undefined behaviour, and give back everything it took.

#include "fuzz/graph_target.h"
#include "platform/module.h"
#include "plugin/module.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The legend's strings come from the built module; FUZZ_PLUGIN names it.
    const char* module = std::getenv("FUZZ_PLUGIN");
    HINSTANCE instance = LoadLibrary(module ? module : "build/bin/analysis.zlx");
    if (instance < 32) {
        std::fprintf(stderr, "cannot load the plug-in module: set FUZZ_PLUGIN to analysis.zlx\n");
        std::abort();
    }
    moduleInstance = instance;
    HostSetResourceModule(instance);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (fuzz::RunGraph(data, size) != 0)
        std::abort();
    return 0;
}
