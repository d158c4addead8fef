// What the desktop program remembers between sessions: the folder its file
// dialogs were last in and the movies opened last, in
// $XDG_CONFIG_HOME/movie-analysis/desktop (~/.config when it is not set).
#pragma once

#include <string>
#include <vector>

namespace desktop {

struct RememberedPlaces {
    std::string folder; // where the last file was chosen
    std::vector<std::string> recentMovies; // latest first
};

// Nothing remembered when the file is missing or unreadable; lines that are
// not understood are left out.
RememberedPlaces loadRememberedPlaces();
// False when the file could not be written (the program goes on without it).
bool saveRememberedPlaces(const RememberedPlaces& places);

} // namespace desktop
