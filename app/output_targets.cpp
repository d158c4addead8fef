/*
 * Checks the requested output files one after the other and collects a refusal for each that
 * fails, stopping at the first reason for that target but going on to the next. The font files are
 * looked at once, after the loop. The remaining functions supply the wording and the name the save
 * dialog would use.
 */
#include "app/output_targets.h"

#include "platform/gdi/font.h"
#include "platform/kernel/atomic_file.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

std::string absolute(const std::string& path)
{
    std::error_code error;
    fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// One name for one file: the folder resolved, the last name as given, since a
// link there is replaced and not followed.
std::string identity(const std::string& path)
{
    fs::path full(absolute(path));
    char resolved[PATH_MAX];
    // With the folder resolved, two spellings that reach it through different links give the same
    // key. If it cannot be resolved, the normalised absolute path has to serve.
    if (realpath(full.parent_path().c_str(), resolved))
        return (fs::path(resolved) / full.filename()).string();
    return full.string();
}

} // namespace

std::string whyNotWritten(int error)
{
    switch (error) {
    case EINVAL:
        return "Not a regular file";
    case EEXIST:
        return "File exists; use --force to replace it";
    default:
        return std::strerror(error);
    }
}

std::vector<OutputRefusal> planOutputs(const std::vector<OutputTarget>& targets, ReplaceExisting replace)
{
    std::vector<OutputRefusal> refusals;
    std::map<std::string, const OutputTarget*> named;
    bool draws = false;
    for (const OutputTarget& target : targets) {
        auto refuse = [&](const std::string& reason) {
            refusals.push_back({ target.path, target.failure + ": " + reason });
        };
        // The limit applies to the absolute path, so a short relative name can still be refused in
        // a deep folder.
        if (target.maxFullPath > 0 && absolute(target.path).size() > target.maxFullPath) {
            refuse("File name too long (at most " + std::to_string(target.maxFullPath) + " bytes)");
            continue;
        }
        if (int problem = platform::checkWritableTarget(target.path)) {
            refuse(whyNotWritten(problem));
            continue;
        }
        // The first target to claim a name keeps it, and the message names that option first. This
        // comes before the test for an existing file, so a repeated name is told as such even when
        // the file exists.
        auto [earlier, first] = named.emplace(identity(target.path), &target);
        if (!first) {
            refuse("named by both " + earlier->second->option + " and " + target.option);
            continue;
        }
        struct stat status {};
        // lstat does not follow links, so even a link to nothing counts as an existing target.
        if (replace == ReplaceExisting::No && lstat(target.path.c_str(), &status) == 0) {
            refuse(whyNotWritten(EEXIST));
            continue;
        }
        // Reached only by targets that passed every check, so a refused drawing alone does not
        // bring up the fonts.
        draws = draws || target.draws;
    }
    if (draws) {
        std::string fonts = platform::fontFilesProblem();
        if (!fonts.empty()) {
            // The text up to the first colon and space goes into the path, the rest into the
            // message.
            std::size_t colon = fonts.find(": ");
            refusals.push_back({ fonts.substr(0, colon), fonts.substr(colon + 2) });
        }
    }
    return refusals;
}

std::string saveDialogName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.find_last_of('.');
    // The dot must come after the first character of the last name: "a.b/report" and ".notes" both
    // gain ".txt", while "report.log" stays as it is.
    bool hasExtension = dot != std::string::npos && dot > start;
    return hasExtension || path.empty() || path.back() == '.' || path.back() == '/' ? path : path + ".txt";
}
