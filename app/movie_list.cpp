#include "app/movie_list.h"

#include "app/cli_options.h"
#include "app/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// What could not be looked at is told, and counts as no movie: a user who
// names a folder expects every movie in it, and one left out silently would
// look analysed.
void tellUnreadable(const std::string& path, int error, MovieList& list, bool& told)
{
    complain(path, std::strerror(error));
    list.status = std::max(list.status, kExitNoMovie);
    told = true;
}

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
        struct stat entryStatus {};
        if (stat(path.c_str(), &entryStatus) != 0) {
            // A link to nothing names no movie; a folder that may be listed
            // but not entered hides what its names are.
            if (errno != ENOENT && errno != ELOOP)
                tellUnreadable(path, errno, list, told);
            continue;
        }
        if (S_ISDIR(entryStatus.st_mode)) {
            if (walk.recursive)
                openFolder(path, entryStatus, walk, visited, list, found, told);
        } else if (S_ISREG(entryStatus.st_mode)) {
            switch (readAviHead(path)) {
            case AviHead::Avi:
                list.movies.push_back(path);
                ++found;
                break;
            case AviHead::Unreadable:
                tellUnreadable(path, errno, list, told);
                break;
            case AviHead::Other:
                // Listed when asked for, so that it is told as no movie.
                if (walk.files == FolderFiles::All) {
                    list.movies.push_back(path);
                    ++found;
                }
                break;
            }
        }
    }
}

} // namespace

AviHead readAviHead(const std::string& path)
{
    // A FIFO among the files must not hold us up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return AviHead::Unreadable;
    char head[12];
    const ssize_t n = read(fd, head, sizeof head);
    const int error = errno;
    close(fd);
    if (n < 0 && error != EAGAIN) {
        errno = error;
        return AviHead::Unreadable;
    }
    return n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "RIFF", 4) == 0
            && std::memcmp(head + 8, "AVI ", 4) == 0
        ? AviHead::Avi
        : AviHead::Other;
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
