// Shared between the host's own source files; not for plug-ins.
#pragma once

#include "host/zelminfo.h"

#include <cstddef>
#include <string>

namespace host::detail {

std::size_t liveBlockCount();
std::size_t liveMovieCount();
std::size_t openMovieFileCount();
std::size_t openHostFileCount();
std::size_t windowRecordCount();

// The path a movie was opened with, or null for an unknown reference.
const std::string* moviePath(MovieRef movie);
// Drops what movie_info.cpp keeps for a movie; called when the movie goes.
void forgetMovieExtras(MovieRef movie);
// The movie the host's open dialog gave last; emptied before each XNEW.
std::string& lastChosenMovie();
// Prints a text under a title on the printer the user picks in the print
// dialog (print_text.cpp).
void printTextDocument(const std::string& title, const std::string& text);

} // namespace host::detail
