// What the system knows of the drawing libraries it loads on demand
// (drawing_libraries.cpp).
#pragma once

#include <string>

namespace platform {

// The file FreeType was loaded from (loading it); "" when that is not known.
std::string freeTypeLibraryPath();

} // namespace platform
