/*
 * Keeps question-and-answer strings in one process-wide table, backed by a text file that holds a
 * header, identity lines, fact lines and a closing line. Lookups and additions both lock the table
 * and first go through readOnce, which loads the file until forgetRecalledFacts resets it. Loading
 * recomputes the identity lines from the library paths named in the file and drops every fact if
 * they differ from the stored ones. Adding a fact updates the table and then rewrites the entire
 * file. File failures are never reported to the caller.
 */
#include "platform/mmsystem/codec_facts.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

namespace platform::codecs {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "codec-facts 1";
constexpr const char* kLoaderCache = "/etc/ld.so.cache";
// A file of facts is a few hundred bytes; anything much larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// The mutex guards both other members. `read` means the file was tried, even if it yielded
// nothing.
struct Recalled {
    std::mutex mutex;
    bool read = false;
    std::map<std::string, std::string> facts;
};

Recalled& recalled()
{
    static Recalled instance;
    return instance;
}

// One line that changes when the file at `path` changes or goes.
std::string fileIdentity(const std::string& path)
{
    struct stat status;
    // A missing file still gets a line, so its later appearance changes the identity too.
    if (stat(path.c_str(), &status) != 0)
        return path + "\tmissing";
    std::ostringstream line;
    // The status change time is included because a replaced file can have its modification time
    // set back, but not this one.
    line << path << '\t' << status.st_dev << '\t' << status.st_ino << '\t' << status.st_size << '\t'
         << status.st_mtim.tv_sec << '.' << status.st_mtim.tv_nsec << '\t' << status.st_ctim.tv_sec << '.'
         << status.st_ctim.tv_nsec;
    return line.str();
}

// Everything, besides the library files themselves, that decides which
// libraries the loader opens and what this build expects of them.
std::string loaderIdentity()
{
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    std::ostringstream lines;
    lines << "build\t" << LIBAVCODEC_VERSION_MAJOR << '\t' << LIBAVFORMAT_VERSION_MAJOR << '\n';
    lines << "path\t" << (libraryPath ? libraryPath : "") << '\n';
    lines << "loader\t" << fileIdentity(kLoaderCache) << '\n';
    return lines.str();
}

// The result is compared as text, so the order of `libraryPaths` matters.
std::string identityOf(const std::vector<std::string>& libraryPaths)
{
    std::string identity = loaderIdentity();
    for (const std::string& path : libraryPaths)
        identity += "library\t" + fileIdentity(path) + "\n";
    return identity;
}

// Answers are kept on one line each: a backslash, a tab and a line end are
// written as two characters.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses escaped: a backslash followed by `t` becomes one tab. A backslash at the end or before
// an unknown letter gives nothing, and readFacts then rejects the whole file.
std::optional<std::string> unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The facts of the file, or nothing when it is missing, corrupt or stale.
std::map<std::string, std::string> readFacts(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (path.empty() || error || size > kMaxFileBytes)
        return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    // The size was taken before opening, so a file that has shrunk since gives a short read and is
    // rejected.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const bool whole = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!whole)
        return {};

    std::istringstream lines(bytes);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return {};
    std::string storedIdentity;
    std::vector<std::string> libraryPaths;
    std::map<std::string, std::string> facts;
    bool ended = false;
    while (std::getline(lines, line)) {
        if (line == "end") {
            ended = true;
            break;
        }
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            return {};
        const std::string kind = line.substr(0, tab);
        if (kind == "fact") {
            // The question ends at the second tab. For "fact", tab, "video 5", tab, "12", `tab` is
            // 4 and `split` is 12, so the key is the 7 characters from position 5.
            const auto split = line.find('\t', tab + 1);
            if (split == std::string::npos)
                return {};
            std::optional<std::string> answer = unescaped(line.substr(split + 1));
            if (!answer)
                return {};
            facts[line.substr(tab + 1, split - tab - 1)] = *answer;
            continue;
        }
        if (kind == "library") {
            const auto pathEnd = line.find('\t', tab + 1);
            libraryPaths.push_back(line.substr(tab + 1, pathEnd == std::string::npos ? std::string::npos
                                                                                       : pathEnd - tab - 1));
        } else if (kind != "build" && kind != "path" && kind != "loader") {
            return {};
        }
        // Identity lines are rejoined in file order, newline included, to match the text
        // identityOf builds. Fact lines never get here.
        storedIdentity += line + "\n";
    }
    // A file cut short (by a full disk, say) lacks its last line.
    if (!ended || libraryPaths.empty() || storedIdentity != identityOf(libraryPaths))
        return {};
    return facts;
}

// Writes the file whole beside its place and renames it there, so a reader
// sees the old file or the new one, never a part.
void writeFacts(const std::string& path, const std::string& contents)
{
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error)
        return;
    std::string temporary = path + ".XXXXXX";
    // mkstemp fills in the X's in place and creates a new file, so concurrent writers never share
    // a temporary. Being in the same folder keeps the rename within one file system.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return;
    const char* data = contents.data();
    std::size_t left = contents.size();
    bool written = true;
    while (left > 0 && written) {
        // write may accept fewer bytes than asked, so the loop advances by what was taken. An
        // interrupted call is repeated; any other failure ends the loop.
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written) {
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // close can report a delayed write error, in which case the temporary must not replace the old
    // file.
    if (close(fd) != 0)
        written = false;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
        unlink(temporary.c_str());
}

// The caller must hold `state.mutex`.
void readOnce(Recalled& state)
{
    if (state.read)
        return;
    // Set before reading, so a missing or stale file is not tried again at each question.
    state.read = true;
    state.facts = readFacts(codecFactsPath());
}

} // namespace

// An empty result makes readFacts return no facts and rememberFact keep answers in memory only.
std::string codecFactsPath()
{
    fs::path base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CACHE_HOME is to be ignored, as the folder convention says.
    if (cache && cache[0] == '/')
        base = cache;
    else if (home && home[0] == '/')
        base = fs::path(home) / ".cache";
    else
        return {};
    return (base / "movie-analysis" / "codec-facts").string();
}

std::optional<std::string> recalledFact(const std::string& question)
{
    Recalled& state = recalled();
    std::lock_guard lock(state.mutex);
    readOnce(state);
    auto it = state.facts.find(question);
    if (it == state.facts.end())
        return std::nullopt;
    return it->second;
}

void rememberFact(const std::string& question, const std::string& answer, const std::vector<std::string>& libraryPaths)
{
    // Questions are written unescaped, so a tab or line end would break the fact line. Without a
    // library path the file would fail the check in readFacts.
    if (question.find_first_of("\t\n\r") != std::string::npos || libraryPaths.empty())
        return;
    Recalled& state = recalled();
    std::lock_guard lock(state.mutex);
    readOnce(state);
    // Stored before the path is checked, so the answer serves this process even when no file can
    // be written.
    state.facts[question] = answer;
    const std::string path = codecFactsPath();
    if (path.empty())
        return;
    std::string contents = std::string(kHeader) + "\n" + identityOf(libraryPaths);
    for (const auto& [asked, answered] : state.facts)
        contents += "fact\t" + asked + "\t" + escaped(answered) + "\n";
    // Must come last: readFacts takes its absence as a sign of a truncated file.
    contents += "end\n";
    writeFacts(path, contents);
}

void forgetRecalledFacts()
{
    Recalled& state = recalled();
    std::lock_guard lock(state.mutex);
    // The file on disk is left alone.
    state.read = false;
    state.facts.clear();
}

} // namespace platform::codecs
