/*
 * Looks for the first obstacle between a path and an open movie, from the path's length through
 * the system's view of the file to the host's own check, and returns its words.
 */
#include "app/movie_problem.h"

#include "host/zelminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One byte of the host's path field stays free for the terminating null.
constexpr std::size_t kMaxMoviePath = sizeof(MovieFileSpec::path) - 1;

} // namespace

std::string whyNoMovie(const std::string& path)
{
    if (path.size() > kMaxMoviePath)
        return "File name too long (at most " + std::to_string(kMaxMoviePath) + " bytes)";
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode))
        return "Not a regular file"; // a FIFO, a socket, a device
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not hold us up
    if (fd < 0)
        return std::strerror(errno);
    // The open was only a trial of read permission; the host is given the path, not this
    // descriptor.
    close(fd);

    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    char info[22];
    // A movie that did not open skips the check and ends in the default words below.
    std::int16_t check = movie ? HostCheckMovie(movie, info, 1) : kMovieCheckBadReference;
    HostCloseMovie(movie);
    switch (check) {
    case kMovieCheckNotAvi:
        return "Not an AVI movie";
    case kMovieCheckNoSuchFile:
        return std::strerror(ENOENT);
    default:
        return "Cannot read the movie";
    }
}
