// Why a movie could not be opened, in the words both front ends show.
#pragma once

#include <string>

// Why the host would not take a movie, in words: what the system says about
// the file first, then what the host found in it.
std::string whyNoMovie(const std::string& path);
