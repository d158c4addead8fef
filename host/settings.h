// The host's settings that its user interface (the front ends) fills in.
#pragma once

#include <string>

namespace host {

// Per-movie settings, keyed by the movie's path as it is opened. A timecode set
// here replaces the one the file carries.
struct MovieSettings {
    std::string timecode;
    std::string userTimecode;
    std::string reelName;
    std::string userReelName;
};
void setMovieSettings(const std::string& path, const MovieSettings& settings);

} // namespace host
