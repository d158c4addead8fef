// Movie items of the host, its selection, and the names it shows for movies.

#include "host/application.h"
#include "host/internal.h"
#include "host/zelminfo.h"
#include "platform/kernel/handle_table.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// Numbers the host's movie items and answers lookups, the selection and display names.
// addMovieObject stores a reference under a new number, selectMovieObject makes a number current,
// and the lookup and selection functions read this one shared table. Number 0 stands for no
// object, and the table neither retains nor closes the movies it refers to.
struct Objects {
    std::map<std::int16_t, MovieRef> movies;
    // Object numbers are handed out in rising order and wrap around.
    platform::HandleNumbering<std::int16_t> numbers { { 1, INT16_MAX } };
    std::int16_t selected = 0;
};

Objects& objects()
{
    static Objects instance;
    return instance;
}

// The context the host's current document gives; there is one document.
constexpr std::int32_t kDocumentContext = 1;
constexpr std::int16_t kSelectionOfMovies = 17;

std::string lastComponent(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

namespace host {

std::int16_t addMovieObject(MovieRef movie)
{
    auto& o = objects();
    // pick is given a test for numbers already taken; 0 means none was free, and then nothing is
    // stored.
    std::int16_t number = o.numbers.pick([&o](std::int16_t candidate) { return o.movies.contains(candidate); });
    if (number != 0)
        o.movies.emplace(number, movie);
    return number;
}

void removeMovieObject(std::int16_t object)
{
    objects().movies.erase(object);
    // A number can be handed out again later, so a selection left on it could come to mean another
    // movie.
    if (objects().selected == object)
        objects().selected = 0;
}

void selectMovieObject(std::int16_t object)
{
    objects().selected = object;
}

} // namespace host

std::int32_t HostGetCurrentContext()
{
    return kDocumentContext;
}

std::int16_t HostSelectionAvailable(std::int16_t kind)
{
    return kind == kSelectionOfMovies && objects().selected != 0 ? 1 : 0;
}

void HostGetSelection(std::int32_t context, SelectionRecord* selection)
{
    // A record that does not state the expected size is left untouched.
    if (!selection || selection->size != 16)
        return;
    selection->object = context == kDocumentContext ? static_cast<std::uint16_t>(objects().selected) : 0u;
}

void* HostLookupObject(std::int16_t object)
{
    auto it = objects().movies.find(object);
    // The pointer leads into the map's own entry and stays valid until this object is removed.
    return it == objects().movies.end() ? nullptr : &it->second;
}

MovieRef HostGetObjectMovie(std::int16_t object)
{
    auto it = objects().movies.find(object);
    return it == objects().movies.end() ? MovieRef { 0 } : it->second;
}

void HostGetMovieFileSpec(MovieRef movie, MovieFileSpec* spec)
{
    *spec = {};
    const std::string* path = host::detail::moviePath(movie);
    if (!path)
        return;
    std::size_t n = path->size() < sizeof spec->path - 1 ? path->size() : sizeof spec->path - 1;
    std::memcpy(spec->path, path->data(), n);
    spec->path[n] = '\0';
}

const char* HostPrepareNameText(const char* path)
{
    // Each call overwrites the text the previous one returned.
    static std::string prepared;
    prepared = lastComponent(path ? path : "");
    return prepared.c_str();
}

void HostCopyNameText(const char* prepared, char* buffer, std::int16_t size)
{
    if (size <= 0)
        return;
    std::size_t n = prepared ? std::strlen(prepared) : 0;
    // size counts the NUL: with size 5, "movie" is copied as "movi".
    if (n > static_cast<std::size_t>(size - 1))
        n = static_cast<std::size_t>(size - 1);
    if (n)
        std::memcpy(buffer, prepared, n);
    buffer[n] = '\0';
}
