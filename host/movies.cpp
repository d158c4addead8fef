// Movie references: the host's table of open movies. A movie is a path (or, for
// tests and fuzzing, bytes in memory), the file type it was opened as, a retain
// count and, while someone has its file open, one shared file handle.

#include "host/application.h"
#include "host/internal.h"
#include "host/testing.h"
#include "host/zelminfo.h"

#include "platform/kernel/file.h"
#include "platform/kernel/handle_table.h"
#include "platform/mmsystem/mmio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Movie {
    std::string path;
    std::int32_t directory = 0;
    std::int16_t volume = 0;
    std::uint32_t fileType = 0;
    int retainCount = 1;
    std::optional<std::span<const std::uint8_t>> memory; // set for in-memory movies
    HFILE file = HFILE_ERROR;
    int fileOpenCount = 0;
};

struct MovieTable {
    std::map<MovieRef, Movie> movies;
    // References are handed out in rising order and wrap around, so a reference
    // that was just given back is not at once reused for another movie.
    platform::HandleNumbering<MovieRef> references { { 1, INT16_MAX } };

    // 0 when every reference is taken.
    MovieRef add(Movie movie)
    {
        MovieRef reference = references.pick([this](MovieRef candidate) { return movies.contains(candidate); });
        if (reference != 0)
            movies.emplace(reference, std::move(movie));
        return reference;
    }

    Movie* find(MovieRef movie)
    {
        auto it = movies.find(movie);
        return it == movies.end() ? nullptr : &it->second;
    }
};

MovieTable& table()
{
    static MovieTable instance;
    return instance;
}

// Paths whose movies the check passes with a warning (set by tests).
std::set<std::string>& warnedPaths()
{
    static std::set<std::string> paths;
    return paths;
}

enum class FileProblem { None, Missing, Unreadable };

FileProblem classifyOpenFailure(const Movie& movie)
{
    if (movie.memory)
        return FileProblem::Unreadable;
    struct stat info {};
    if (stat(movie.path.c_str(), &info) != 0)
        return FileProblem::Missing;
    return FileProblem::Unreadable;
}

// What HostCheckMovie leaves in the caller's 22-byte record: the file's length
// and the length of its AVI form, then zeros.
constexpr std::size_t kCheckInfoSize = 22;

} // namespace

MovieRef HostOpenMovie(const char* path, std::int32_t directory, std::int16_t volume, std::uint32_t fileType)
{
    if (!path || !*path)
        return 0;
    Movie movie;
    movie.path = path;
    movie.directory = directory;
    movie.volume = volume;
    movie.fileType = fileType;
    return table().add(std::move(movie));
}

void HostRetainMovie(MovieRef movie)
{
    if (Movie* m = table().find(movie))
        ++m->retainCount;
}

void HostCloseMovie(MovieRef movie)
{
    auto& t = table();
    Movie* m = t.find(movie);
    if (!m || --m->retainCount > 0)
        return;
    // A file still open when the last reference goes is closed with the movie.
    if (m->fileOpenCount > 0)
        _lclose(m->file);
    t.movies.erase(movie);
    host::detail::forgetMovieExtras(movie);
}

HFILE HostOpenMovieFile(MovieRef movie, std::int16_t /*mode*/)
{
    // Movies are only ever read: every mode opens the file read-only.
    Movie* m = table().find(movie);
    if (!m)
        return HFILE_ERROR;
    if (m->fileOpenCount == 0) {
        HFILE file = m->memory ? platform::openMemoryFile(*m->memory) : _lopen(m->path.c_str(), OF_READ);
        if (file == HFILE_ERROR)
            return HFILE_ERROR;
        // A device or a FIFO is no movie: /dev/zero would be read for as
        // long as the reader's limits allow.
        if (!platform::isRegularFile(file)) {
            _lclose(file);
            return HFILE_ERROR;
        }
        m->file = file;
    }
    ++m->fileOpenCount;
    return m->file;
}

void HostCloseMovieFile(MovieRef movie)
{
    Movie* m = table().find(movie);
    if (!m || m->fileOpenCount == 0)
        return;
    if (--m->fileOpenCount == 0) {
        _lclose(m->file);
        m->file = HFILE_ERROR;
    }
}

std::uint32_t HostGetMovieFileType(MovieRef movie)
{
    Movie* m = table().find(movie);
    return m ? m->fileType : 0;
}

std::int16_t HostCheckMovie(MovieRef movie, void* info, std::int16_t /*flags*/)
{
    if (info)
        std::memset(info, 0, kCheckInfoSize);
    Movie* m = table().find(movie);
    if (!m)
        return kMovieCheckBadReference;

    HFILE file = HostOpenMovieFile(movie, OF_READ);
    if (file == HFILE_ERROR)
        return classifyOpenFailure(*m) == FileProblem::Missing ? kMovieCheckNoSuchFile : kMovieCheckUnreadable;

    std::int16_t result = kMovieCheckNotAvi;
    MMIOINFO mmioInfo {};
    mmioInfo.adwInfo[0] = static_cast<DWORD>(static_cast<std::int32_t>(file));
    HMMIO reader = mmioOpen(nullptr, &mmioInfo, MMIO_READ);
    if (!reader) {
        result = kMovieCheckUnreadable;
    } else {
        // The record has 32 bits for the length: a longer file shows the most it
        // can hold.
        const std::int64_t end = mmioSeeki64(reader, 0, SEEK_END);
        DWORD fileLength = end < 0 ? 0 : static_cast<DWORD>(std::min<std::int64_t>(end, 0xFFFFFFFF));
        mmioSeek(reader, 0, SEEK_SET);
        MMCKINFO form {};
        form.fccType = mmioFOURCC('A', 'V', 'I', ' ');
        MMRESULT found = mmioDescend(reader, &form, nullptr, MMIO_FINDRIFF);
        if (found == MMSYSERR_NOERROR) {
            result = kMovieCheckOk;
            if (info) {
                std::memcpy(info, &fileLength, sizeof fileLength);
                std::memcpy(static_cast<char*>(info) + 4, &form.cksize, sizeof form.cksize);
            }
        } else if (found == MMIOERR_CANNOTREAD) {
            result = kMovieCheckUnreadable;
        }
        mmioClose(reader, MMIO_FHOPEN);
    }
    HostCloseMovieFile(movie);
    if (result == kMovieCheckOk && warnedPaths().contains(m->path))
        result = kMovieCheckWarning;
    return result;
}

namespace host::detail {

const std::string* moviePath(MovieRef movie)
{
    Movie* m = table().find(movie);
    return m ? &m->path : nullptr;
}

std::size_t liveMovieCount()
{
    return table().movies.size();
}

std::size_t openMovieFileCount()
{
    std::size_t count = 0;
    for (const auto& entry : table().movies)
        if (entry.second.fileOpenCount > 0)
            ++count;
    return count;
}

} // namespace host::detail

namespace host::testing {

MovieRef openMemoryMovie(const std::string& name, std::span<const std::uint8_t> bytes)
{
    Movie movie;
    movie.path = name;
    movie.fileType = kMovieFileTypeAvi;
    movie.memory = bytes;
    return table().add(std::move(movie));
}

void setMovieCheckWarning(const std::string& path, bool warn)
{
    if (warn)
        warnedPaths().insert(path);
    else
        warnedPaths().erase(path);
}

} // namespace host::testing

namespace host {

std::vector<MovieRef> openMovies()
{
    std::vector<MovieRef> references;
    for (const auto& entry : table().movies)
        references.push_back(entry.first);
    return references;
}

} // namespace host
