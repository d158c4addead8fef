// The fuzz targets link FreeType and cairo themselves, without the platform's
// forwarders to them (platform/gdi/drawing_libraries.cpp, left out of their
// build, defines this function for libplatform.so): the FreeType that the
// fonts' remembered measures are kept for is the one linked.

#include "platform/gdi/drawing_libraries.h"

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

std::string platform::freeTypeLibraryPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&FT_Init_FreeType), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}
