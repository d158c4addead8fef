// What the file dialogs show and how they read what is typed: a folder's
// subfolders and the files that match a filter, moves between folders, and
// the meaning of a name typed into the file name field.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Whether a file name matches one of a filter's patterns ("*.avi;*.txt"),
// ignoring case; '*' stands for any run of characters, '?' for one.
bool matchesFileFilter(const std::string& name, const std::string& patterns);

// The folder entries that move up and home.
inline constexpr const char* kParentFolderEntry = "..";
inline constexpr const char* kHomeFolderEntry = "~";

// A folder as the dialog lists it: ".." (but at the root) and "~" first, then
// the subfolders, each ending in '/', then the files the filter lets through,
// each list sorted. Hidden entries (a leading dot) are left out, and at most
// kMaxListedEntries of each kind are read, so that a huge folder stays quick.
struct FolderListing {
    std::string folder; // absolute and normal
    std::vector<std::string> folders;
    std::vector<std::string> files;
};
inline constexpr std::size_t kMaxListedEntries = 4096;
FolderListing listFolder(const std::string& folder, const std::string& patterns);

// The user's home folder ($HOME), or "/" without one.
std::string homeFolder();

// The folder a folder entry of the list leads to.
std::string enterFolder(const std::string& folder, const std::string& entry);

// A typed name is a folder to move to (an existing folder, "~", ".."), a new
// filter (a name with '*' or '?'), or the file chosen, relative to the folder
// shown or absolute; "~/" at its start stands for the home folder.
enum class TypedNameKind { Folder, Filter, File, Nothing };
struct TypedName {
    TypedNameKind kind = TypedNameKind::Nothing;
    std::string text; // the folder's or the file's absolute path, or the patterns
};
TypedName interpretTypedName(const std::string& folder, const std::string& typed);

} // namespace platform
