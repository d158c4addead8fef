// For the fuzz targets that need the plug-in's strings: loads the built module
// (FUZZ_PLUGIN names it, else the build's own from the top folder) and makes
// it the plug-in's and the host's current resource module.
#pragma once

#include "host/zelminfo.h"
#include "platform/module.h"
#include "plugin/module.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void LoadPluginModule()
{
    const char* module = std::getenv("FUZZ_PLUGIN");
    HINSTANCE instance = LoadLibrary(module ? module : "build/bin/analysis.zlx");
    if (instance < 32) {
        std::fprintf(stderr, "cannot load the plug-in module: set FUZZ_PLUGIN to analysis.zlx\n");
        std::abort();
    }
    moduleInstance = instance;
    HostSetResourceModule(instance);
}

} // namespace fuzz
