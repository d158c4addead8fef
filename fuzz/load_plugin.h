// For the fuzz targets that run plug-in code: loads the built module
// (FUZZ_PLUGIN names it, else the build's own from the top folder), makes it
// the plug-in's and the host's current resource module, and makes the host's
// frame window, which holds the host's fonts, as the application has it.
#pragma once

#include "host/application.h"
#include "host/zelminfo.h"
#include "platform/kernel/module.h"
#include "plugin/module/module.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void PrepareHost()
{
    const char* module = std::getenv("FUZZ_PLUGIN");
    HINSTANCE instance = LoadLibrary(module ? module : "build/bin/analysis.zlx");
    if (instance < 32) {
        std::fprintf(stderr, "cannot load the plug-in module: set FUZZ_PLUGIN to analysis.zlx\n");
        std::abort();
    }
    moduleInstance = instance;
    HostSetResourceModule(instance);
    if (host::createFrameWindow(640, 480) == 0) {
        std::fprintf(stderr, "cannot make the host's frame window\n");
        std::abort();
    }
}

} // namespace fuzz
