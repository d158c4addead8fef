#include "app/movie_list.h"

#include "app/cli_options.h"
#include "app/messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Folders already opened, by device and inode.
using Visited = std::set<std::pair<dev_t, ino_t>>;

bool isFolder(const std::string& path, struct stat* status)
{
    return stat(path.c_str(), status) == 0 && S_ISDIR(status->st_mode);
}

// What could not be looked at is told, and counts as no movie: a user who
// names a folder expects every movie in it, and one left out silently would
// look analysed.
void tellUnreadable(const std::string& path, int error, MovieList& list, bool& told)
{
    complain(path, std::strerror(error));
    list.status = std::max(list.status, kExitNoMovie);
    told = true;
}

// What a folder's entry is, found for many entries side by side: a folder of
// ten thousand movies takes ten thousand stat, open and read calls, longer
// one after another than analysing the movies on every core.
struct Entry {
    std::string path;
    const char* name = nullptr; // within the folder
    struct stat status {};
    int statError = 0; // errno of a failed stat
    AviHead head = AviHead::Other; // of a regular file
    int headError = 0; // errno of an Unreadable head
};

// `folder` is the descriptor of the folder the entry is in.
void classifyOne(Entry& entry, int folder)
{
    if (fstatat(folder, entry.name, &entry.status, 0) != 0) {
        entry.statError = errno;
        return;
    }
    if (S_ISREG(entry.status.st_mode)) {
        entry.head = readAviHeadAt(folder, entry.name);
        entry.headError = errno;
    }
}

void classify(std::vector<Entry>& entries, int folder)
{
    // Small folders are not worth a thread; past eight, the threads mostly
    // wait on each other in the kernel.
    constexpr std::size_t kEntriesAThread = 256;
    const std::size_t threads
        = std::min<std::size_t>({ entries.size() / kEntriesAThread, std::thread::hardware_concurrency(), 8 });
    if (threads <= 1) {
        for (Entry& entry : entries)
            classifyOne(entry, folder);
        return;
    }
    std::atomic<std::size_t> next { 0 };
    auto work = [&] {
        for (std::size_t i = next++; i < entries.size(); i = next++)
            classifyOne(entries[i], folder);
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had (the process limit reached): those there are,
        // and this one, do the work.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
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
    // Read through its descriptor, and its entries looked at by name within
    // it: one step of a path each, not the whole path, ten thousand times.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int listedFd = folderFd >= 0 ? fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    DIR* listing = listedFd >= 0 ? fdopendir(listedFd) : nullptr;
    if (!listing) {
        const int why = errno;
        if (listedFd >= 0)
            close(listedFd);
        if (folderFd >= 0)
            close(folderFd);
        complain(folder, std::string("cannot open the folder: ") + std::strerror(why));
        list.status = std::max(list.status, kExitNoMovie);
        told = true;
        return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int listingError = errno;
    closedir(listing);
    if (listingError != 0) {
        // What was read is looked at; the rest of the folder is told missing.
        complain(folder, std::string("cannot read the whole folder: ") + std::strerror(listingError));
        list.status = std::max(list.status, kExitNoMovie);
        told = true;
    }
    std::sort(names.begin(), names.end());
    std::vector<Entry> entries(names.size());
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries[i].path = prefix + names[i];
        entries[i].name = names[i].c_str();
    }
    classify(entries, folderFd);
    close(folderFd);
    // What was found is told and listed in name order, as one look at a time would.
    for (Entry& entry : entries) {
        if (entry.statError != 0) {
            // A link to nothing names no movie; a folder that may be listed
            // but not entered hides what its names are.
            if (entry.statError != ENOENT && entry.statError != ELOOP)
                tellUnreadable(entry.path, entry.statError, list, told);
            continue;
        }
        if (S_ISDIR(entry.status.st_mode)) {
            if (walk.recursive)
                openFolder(entry.path, entry.status, walk, visited, list, found, told);
        } else if (S_ISREG(entry.status.st_mode)) {
            switch (entry.head) {
            case AviHead::Avi:
                list.movies.push_back(std::move(entry.path));
                ++found;
                break;
            case AviHead::Unreadable:
                tellUnreadable(entry.path, entry.headError, list, told);
                break;
            case AviHead::Other:
                // Listed when asked for, so that it is told as no movie.
                if (walk.files == FolderFiles::All) {
                    list.movies.push_back(std::move(entry.path));
                    ++found;
                }
                break;
            }
        }
    }
}

} // namespace

AviHead readAviHeadAt(int folder, const char* name)
{
    // A FIFO among the files must not hold us up.
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
