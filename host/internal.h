// Shared between the host's own source files; not for plug-ins.
#pragma once

#include <cstddef>

namespace host::detail {

std::size_t liveBlockCount();
std::size_t liveMovieCount();
std::size_t openMovieFileCount();
std::size_t openHostFileCount();

} // namespace host::detail
