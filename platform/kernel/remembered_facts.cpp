#include "platform/kernel/remembered_facts.h"

#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEnvironmentLine = "environment";
constexpr const char* kChecksumPrefix = "checksum\t";
// Library environments kept side by side (a debug path, valgrind's, the
// system's...); the one least recently learnt in goes first.
constexpr std::size_t kMaxEnvironments = 8;
constexpr const char* kLoaderCache = "/etc/ld.so.cache";
// A file of facts is a few kilobytes; anything much larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// The facts learnt under one library environment: its identity lines (as
// identityOf writes them) and the answers.
struct Environment {
    std::string identity;
    std::map<std::string, std::string> facts;
};

// One line that changes when the file at `path` changes or goes.
std::string fileIdentity(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return path + "\tmissing";
    // Formatted without a stream: every run works out these lines.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "\t%ju\t%ju\t%jd\t%jd.%ld\t%jd.%ld", static_cast<std::uintmax_t>(status.st_dev),
        static_cast<std::uintmax_t>(status.st_ino), static_cast<std::intmax_t>(status.st_size),
        static_cast<std::intmax_t>(status.st_mtim.tv_sec), static_cast<long>(status.st_mtim.tv_nsec),
        static_cast<std::intmax_t>(status.st_ctim.tv_sec), static_cast<long>(status.st_ctim.tv_nsec));
    return path + numbers;
}

// Everything, besides the library files themselves, that decides which
// libraries the loader opens and what this build expects of them.
std::string loaderIdentity(const std::string& build)
{
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    return "build\t" + build + "\npath\t" + (libraryPath ? libraryPath : "") + "\nloader\t" + fileIdentity(kLoaderCache) + "\n";
}

// The identity lines of the environment of `libraryPaths` under the
// loader's identity `loader`. `known` keeps each file's line, so that a file
// that several environments name is looked at once.
std::string identityOf(const std::string& loader, const std::vector<std::string>& libraryPaths,
                       std::map<std::string, std::string>& known)
{
    std::string identity = loader;
    for (const std::string& path : libraryPaths) {
        auto [line, fresh] = known.try_emplace(path);
        if (fresh)
            line->second = fileIdentity(path);
        identity += "library\t" + line->second + "\n";
    }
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

std::optional<std::string> unescaped(std::string_view text)
{
    if (text.find('\\') == std::string_view::npos)
        return std::string(text);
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

// FNV-1a, 64 bits: enough to tell a file edited by hand or cut short from
// the one this program wrote.
std::uint64_t checksumOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    return hash;
}

std::string checksumLine(std::string_view body)
{
    char line[48];
    std::snprintf(line, sizeof line, "%s%016" PRIx64 "\n", kChecksumPrefix, checksumOf(body));
    return line;
}

// The lines before the checksum line, when the file ends with the checksum of
// exactly those.
std::optional<std::string_view> checkedBody(std::string_view bytes)
{
    if (bytes.empty() || bytes.back() != '\n')
        return std::nullopt;
    const auto lastStart = bytes.rfind('\n', bytes.size() - 2);
    const std::string_view body = bytes.substr(0, lastStart == std::string_view::npos ? 0 : lastStart + 1);
    if (bytes.substr(body.size()) != checksumLine(body))
        return std::nullopt;
    return body;
}

// The library paths an environment's identity names.
std::vector<std::string> libraryPathsOf(std::string_view identity)
{
    std::vector<std::string> paths;
    for (std::size_t start = 0; start < identity.size();) {
        const std::size_t end = std::min(identity.find('\n', start), identity.size());
        const std::string_view line = identity.substr(start, end - start);
        if (line.starts_with("library\t"))
            paths.emplace_back(line.substr(8, line.find('\t', 8) - 8));
        start = end + 1;
    }
    return paths;
}

// Whether the environment still holds under the loader's identity `loader`:
// one of another build or library path fails on its first lines, without a
// look at its files.
bool isCurrent(const std::string& loader, const Environment& environment, std::map<std::string, std::string>& known)
{
    if (!environment.identity.starts_with(loader))
        return false;
    const std::vector<std::string> paths = libraryPathsOf(environment.identity);
    return !paths.empty() && environment.identity == identityOf(loader, paths, known);
}

// Adds one line of an environment's block to it; false for a line that has
// no place there.
bool addLine(Environment& environment, std::string_view line)
{
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos)
        return false;
    const std::string_view kind = line.substr(0, tab);
    if (kind == "fact") {
        const auto split = line.find('\t', tab + 1);
        if (split == std::string_view::npos)
            return false;
        std::optional<std::string> answer = unescaped(line.substr(split + 1));
        if (!answer)
            return false;
        environment.facts[std::string(line.substr(tab + 1, split - tab - 1))] = std::move(*answer);
        return true;
    }
    if (kind != "build" && kind != "path" && kind != "loader" && kind != "library")
        return false;
    if (!environment.facts.empty())
        return false; // identity lines come before the facts
    environment.identity.append(line).append("\n");
    return true;
}

// Every environment of the file, or none when it is missing, too large, or
// not whole and unchanged as this program wrote it.
std::vector<Environment> readEnvironments(const std::string& path, const std::string& header)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (path.empty() || error || size > kMaxFileBytes)
        return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const bool whole = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    const std::optional<std::string_view> body = whole ? checkedBody(bytes) : std::nullopt;
    if (!body)
        return {};

    // The body ends with a line end (checkedBody).
    std::string_view rest = *body;
    auto nextLine = [&rest](std::string_view& line) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != header)
        return {};
    std::vector<Environment> environments;
    while (nextLine(line)) {
        if (line == kEnvironmentLine) {
            environments.emplace_back();
            continue;
        }
        if (environments.empty() || !addLine(environments.back(), line))
            return {};
    }
    for (const Environment& environment : environments)
        if (libraryPathsOf(environment.identity).empty())
            return {};
    return environments;
}

std::map<std::string, std::string> currentFacts(const std::string& build, std::vector<Environment> environments)
{
    // The facts of every environment that still holds: several may, where
    // the questions name the files they are about (the fonts'). The most
    // recently learnt answer a question first.
    const std::string loader = loaderIdentity(build);
    std::map<std::string, std::string> known;
    std::map<std::string, std::string> facts;
    for (auto it = environments.rbegin(); it != environments.rend(); ++it)
        if (isCurrent(loader, *it, known))
            facts.merge(it->facts); // moves the answers to questions not answered yet
    return facts;
}

std::string render(const std::string& header, const std::vector<Environment>& environments)
{
    std::string body = header + "\n";
    for (const Environment& environment : environments) {
        body += std::string(kEnvironmentLine) + "\n" + environment.identity;
        for (const auto& [asked, answered] : environment.facts)
            body += "fact\t" + asked + "\t" + escaped(answered) + "\n";
    }
    return body + checksumLine(body);
}

// Holds the lock that makes reading, merging and rewriting the file one step
// for processes learning facts side by side (the workers of one batch), so
// that none drops what another wrote. Without a lock (a folder that refuses
// one) the file is still written whole; a fact may then be learnt twice.
class FactsLock {
public:
    explicit FactsLock(const std::string& path)
        : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FactsLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // and the lock with it
    }
    FactsLock(const FactsLock&) = delete;
    FactsLock& operator=(const FactsLock&) = delete;

private:
    int fd_;
};

} // namespace

// The file as it is now, with `learnt` added to the environment of
// `libraryPaths` (kept last, as the most recently used); the facts of that
// environment after the merge.
std::map<std::string, std::string> RememberedFacts::merge(const std::string& file, const Facts& learnt,
                                                           const std::vector<std::string>& libraryPaths) const
{
    std::error_code error;
    fs::create_directories(fs::path(file).parent_path(), error);
    if (error)
        return { learnt.begin(), learnt.end() };
    FactsLock lock(file);
    std::vector<Environment> environments = readEnvironments(file, header_);
    std::map<std::string, std::string> known;
    Environment current { identityOf(loaderIdentity(build_), libraryPaths, known), {} };
    for (auto it = environments.begin(); it != environments.end(); ++it) {
        if (it->identity == current.identity) {
            current.facts = std::move(it->facts);
            environments.erase(it);
            break;
        }
    }
    for (const auto& [question, answer] : learnt)
        current.facts[question] = answer;
    environments.push_back(current);
    if (environments.size() > kMaxEnvironments)
        environments.erase(environments.begin(), environments.end() - kMaxEnvironments);
    const std::string contents = render(header_, environments);
    platform::AtomicFile written;
    if (written.open(file, platform::ExistingTarget::Replace) && written.write(contents.data(), contents.size()))
        written.commit();
    return current.facts;
}

void RememberedFacts::readOnce()
{
    if (read_)
        return;
    read_ = true;
    facts_ = currentFacts(build_, readEnvironments(path(), header_));
}

RememberedFacts::RememberedFacts(std::string fileName, std::string header, std::string build)
    : fileName_(std::move(fileName))
    , header_(std::move(header))
    , build_(std::move(build))
{
}

std::string RememberedFacts::path() const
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
    return (base / "movie-analysis" / fileName_).string();
}

std::optional<std::string> RememberedFacts::recalled(const std::string& question)
{
    std::lock_guard lock(mutex_);
    readOnce();
    auto it = facts_.find(question);
    if (it == facts_.end())
        return std::nullopt;
    return it->second;
}

void RememberedFacts::remember(const Facts& learnt, const std::vector<std::string>& libraryPaths)
{
    if (libraryPaths.empty())
        return;
    Facts kept;
    for (const auto& fact : learnt)
        if (fact.first.find_first_of("\t\n\r") == std::string::npos)
            kept.push_back(fact);
    if (kept.empty())
        return;
    std::lock_guard lock(mutex_);
    readOnce();
    for (const auto& [question, answer] : kept)
        facts_[question] = answer;
    const std::string file = path();
    if (file.empty())
        return;
    // What other processes learnt meanwhile is known from now on too.
    for (auto& [asked, answered] : merge(file, kept, libraryPaths))
        facts_.try_emplace(asked, answered);
}

void RememberedFacts::forget()
{
    std::lock_guard lock(mutex_);
    read_ = false;
    facts_.clear();
}

std::string sealedFacts(const std::string& body)
{
    return body + checksumLine(body);
}

} // namespace platform
