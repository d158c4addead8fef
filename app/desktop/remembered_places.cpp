/*
 * Stores the remembered places as a small text file, one key=value line for each item. Loading and
 * saving both ask for the file's path first and give up when there is none. Saving builds the
 * whole text anew and hands it to replaceFile, so lines that loading skipped do not survive the
 * next save.
 */
#include "app/desktop/remembered_places.h"

#include "app/desktop/window_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace desktop {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderKey = "folder=";
constexpr const char* kRecentKey = "recent=";
// A line longer than any path is not ours.
constexpr std::size_t kMaxLine = 4096;
constexpr std::size_t kMaxRecent = 16;

fs::path placesFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as one that is not set. With neither set the path stays empty,
    // which both callers test for.
    fs::path base = config && *config ? fs::path(config) : home && *home ? fs::path(home) / ".config" : fs::path();
    return base.empty() ? fs::path() : base / "movie-analysis" / "desktop";
}

} // namespace

RememberedPlaces loadRememberedPlaces()
{
    RememberedPlaces places;
    fs::path file = placesFile();
    if (file.empty())
        return places;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > kMaxLine)
            continue;
        // A later folder line replaces an earlier one. Movies keep the file's order, so past the
        // sixteenth it is the last lines that are dropped.
        if (line.starts_with(kFolderKey))
            places.folder = line.substr(std::char_traits<char>::length(kFolderKey));
        else if (line.starts_with(kRecentKey) && places.recentMovies.size() < kMaxRecent)
            places.recentMovies.push_back(line.substr(std::char_traits<char>::length(kRecentKey)));
    }
    return places;
}

bool saveRememberedPlaces(const RememberedPlaces& places)
{
    fs::path file = placesFile();
    if (file.empty())
        return false;
    std::error_code error;
    // The error code keeps this from throwing; the caller learns the outcome from replaceFile
    // alone.
    fs::create_directories(file.parent_path(), error);
    std::string text;
    // A name with a line break in it cannot be written as a line.
    auto oneLine = [](const std::string& value) { return value.find('\n') == std::string::npos; };
    if (!places.folder.empty() && oneLine(places.folder))
        text += kFolderKey + places.folder + "\n";
    for (const std::string& movie : places.recentMovies) {
        if (oneLine(movie))
            text += kRecentKey + movie + "\n";
    }
    return replaceFile(file.string(), text);
}

} // namespace desktop
