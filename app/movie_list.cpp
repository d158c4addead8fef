#include "app/movie_list.h"

#include "app/cli_options.h"
#include "app/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Folders already opened, by device and inode.
using Visited = std::set<std::pair<dev_t, ino_t>>;

bool isFolder(const std::string& path, struct stat* status)
{
    return stat(path.c_str(), status) == 0 && S_ISDIR(status->st_mode);
}

struct FolderWalk {
    bool recursive;
    FolderFiles files;
};

void openFolder(const std::string& folder, const struct stat& status, const FolderWalk& walk, Visited& visited,
                MovieList& list, std::size_t& found, bool& told)
{
    if (!visited.insert({ status.st_dev, status.st_ino }).second)
        return; // reached again through a link
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        complain(folder, "cannot open the folder: " + error.message());
        list.status = std::max(list.status, kExitNoMovie);
        told = true;
        return;
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : it)
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = (fs::path(folder) / name).string();
        struct stat entryStatus;
        if (isFolder(path, &entryStatus)) {
            if (walk.recursive)
                openFolder(path, entryStatus, walk, visited, list, found, told);
        } else if (S_ISREG(entryStatus.st_mode) && (walk.files == FolderFiles::All || looksLikeAvi(path))) {
            list.movies.push_back(path);
            ++found;
        }
    }
}

} // namespace

bool looksLikeAvi(const std::string& path)
{
    // A FIFO among the files must not hold us up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[12];
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "RIFF", 4) == 0
        && std::memcmp(head + 8, "AVI ", 4) == 0;
}

MovieList listMovies(const std::vector<std::string>& arguments, bool recursive, FolderFiles files)
{
    MovieList list;
    for (const std::string& argument : arguments) {
        struct stat status;
        if (!isFolder(argument, &status)) {
            list.movies.push_back(argument);
            continue;
        }
        Visited visited;
        std::size_t found = 0;
        bool told = false;
        openFolder(argument, status, FolderWalk { recursive, files }, visited, list, found, told);
        if (found == 0 && !told) {
            complain(argument, recursive ? "no AVI movie in the folder or its folders" : "no AVI movie in the folder");
            list.status = kExitNoMovie;
        }
    }
    return list;
}
