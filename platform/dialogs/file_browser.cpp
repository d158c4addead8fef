/*
 * Gives the contents of a folder as two lists, moves to another folder by a chosen entry, and
 * tells whether typed text is a filter, a folder or a file. The caller holds the current folder
 * and passes it in, so no state stays between calls. Listed subfolder names end in a slash, while
 * returned folders other than the root do not.
 */
#include "platform/dialogs/file_browser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

char folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative matching with one backtrack point: linear in practice, and no
// pattern makes it recurse.
bool matchesPattern(const std::string& name, const std::string& pattern)
{
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || folded(pattern[p]) == folded(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; a later mismatch comes back to it and lets it take one
            // character more. For "a.wav" and "*.wav", 'a' fails against '.', the star takes it,
            // and the rest matches.
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string trimmed(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string normal(const fs::path& path)
{
    // Works on the text alone, without the disk: "/a/b/../c/" becomes "/a/c".
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text.empty() ? "/" : text;
}

} // namespace

bool matchesFileFilter(const std::string& name, const std::string& patterns)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string pattern = trimmed(patterns.substr(start, end - start));
        // Blank pieces are skipped, so an empty filter matches no file.
        if (!pattern.empty() && matchesPattern(name, pattern))
            return true;
        start = end + 1;
    }
    return false;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? normal(home) : std::string("/");
}

FolderListing listFolder(const std::string& folder, const std::string& patterns)
{
    FolderListing listing;
    listing.folder = normal(fs::path(folder).is_absolute() ? fs::path(folder) : fs::absolute(folder));
    if (listing.folder != "/")
        listing.folders.emplace_back(kParentFolderEntry);
    listing.folders.emplace_back(kHomeFolderEntry);
    // Kept apart until sorted, so the parent and home entries stay on top.
    std::vector<std::string> subfolders;
    std::error_code error;
    fs::directory_iterator entries(listing.folder, fs::directory_options::skip_permission_denied, error);
    // A folder that cannot be opened, or an error on the way, ends the loop and leaves what was
    // gathered so far; the caller is not told.
    for (fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // Separate from the loop's error, so an entry whose kind cannot be read counts as no
        // folder without ending the listing.
        std::error_code kindError;
        if (entries->is_directory(kindError)) {
            if (subfolders.size() < kMaxListedEntries)
                subfolders.push_back(name + "/");
        } else if (listing.files.size() < kMaxListedEntries && matchesFileFilter(name, patterns)) {
            listing.files.push_back(name);
        }
        if (subfolders.size() >= kMaxListedEntries && listing.files.size() >= kMaxListedEntries)
            break;
    }
    std::sort(subfolders.begin(), subfolders.end());
    std::sort(listing.files.begin(), listing.files.end());
    listing.folders.insert(listing.folders.end(), subfolders.begin(), subfolders.end());
    return listing;
}

std::string enterFolder(const std::string& folder, const std::string& entry)
{
    if (entry == kHomeFolderEntry)
        return homeFolder();
    // parent_path of "/a/b/" would be "/a/b", so folder must come without a trailing slash, as
    // normal leaves it.
    if (entry == kParentFolderEntry)
        return normal(fs::path(folder).parent_path());
    return normal(fs::path(folder) / entry);
}

TypedName interpretTypedName(const std::string& folder, const std::string& typed)
{
    std::string name = trimmed(typed);
    if (name.empty())
        return {};
    if (name.find_first_of("*?") != std::string::npos)
        return { TypedNameKind::Filter, name };
    fs::path path;
    if (name == "~")
        path = homeFolder();
    else if (name.rfind("~/", 0) == 0)
        path = fs::path(homeFolder()) / name.substr(2);
    else if (name[0] == '/')
        path = name;
    else
        path = fs::path(folder) / name;
    std::error_code error;
    // A path that does not exist or cannot be examined comes back as a file name.
    if (fs::is_directory(path, error))
        return { TypedNameKind::Folder, normal(path) };
    return { TypedNameKind::File, path.lexically_normal().string() };
}

} // namespace platform
