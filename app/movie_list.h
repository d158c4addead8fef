// The movies a command line names: files as they are given, and folders
// opened into the AVI movies they hold.
#pragma once

#include <string>
#include <vector>

struct MovieList {
    std::vector<std::string> movies; // in the order to analyse them
    int status = 0; // the highest exit status met while looking (told already)
};

// Each argument that is not a folder stands for itself, even when it names
// nothing (the analysis then says why). A folder stands for the files in it,
// by name, that are AVI movies by their first bytes; with `recursive` the
// folders in it are opened too, links to folders followed once each, so that
// a link back up does not loop. A folder that cannot be read or holds no
// movie, and a file or folder in it that cannot be looked at, is told and
// counts as no movie. With FolderFiles::All a folder's other regular files are
// listed too, so that each is told as no movie rather than left out.
enum class FolderFiles { MoviesOnly, All };
MovieList listMovies(const std::vector<std::string>& arguments, bool recursive,
                     FolderFiles files = FolderFiles::MoviesOnly);

// Whether the file `name` (in the open folder `folder`, or AT_FDCWD) begins
// as an AVI movie does: "RIFF", a length, "AVI "; Unreadable, with errno
// saying why, when it cannot be read.
enum class AviHead { Avi, Other, Unreadable };
AviHead readAviHeadAt(int folder, const char* name);
