// What the codec libraries answered before, kept in a file under the user's
// cache folder, so that a run whose questions were all asked before does not
// load libavcodec and libavformat (about a hundred shared libraries, most of a
// short run's time) just to name a compressor.
//
// The file is believed only while the libraries it was learnt from are the
// ones the loader would open: the same files (device, inode, size and change
// time), the same loader cache and library path, and a build made against the
// same major versions. Otherwise, or when it cannot be read or parsed, it is
// ignored and written anew from the libraries' answers; a folder that cannot
// be written only means every run asks the libraries.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::codecs {

// The file of facts: $XDG_CACHE_HOME/movie-analysis/codec-facts, or
// ~/.cache/movie-analysis/codec-facts; "" when there is no such folder to use.
std::string codecFactsPath();

// The answer recorded for `question`, when the file holds one and still holds.
// The file is read on the first call.
std::optional<std::string> recalledFact(const std::string& question);

// Records the answer the libraries gave, learnt from the library files at
// `libraryPaths`, and rewrites the file (a temporary renamed over it). A
// question holding a tab or a line end is not kept.
void rememberFact(const std::string& question, const std::string& answer, const std::vector<std::string>& libraryPaths);

// Test seam: drops what was read, so that the next question reads the file again.
void forgetRecalledFacts();

} // namespace platform::codecs
