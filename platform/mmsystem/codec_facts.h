// What the codec libraries answered before, kept in a file under the user's
// cache folder, so that a run whose questions were all asked before does not
// load libavcodec and libavformat (about a hundred shared libraries, most of a
// short run's time) just to name a compressor.
//
// Facts are kept for each library environment side by side (up to eight, the
// least recently learnt in dropped first), and an environment's facts are
// believed only while its libraries are the ones the loader would open: the
// same files (device, inode, size and change time), the same loader cache and
// library path, and a build made against the same major versions. So runs
// that alternate between environments (a debug library path, valgrind's) ask
// the libraries only the first time in each.
//
// The file ends with a checksum of the rest: a file edited by hand, cut short
// or otherwise not as this program wrote it is ignored whole, and written anew
// from the libraries' answers; a folder that cannot be written only means
// every run asks the libraries. Processes learning facts side by side merge
// them into the file under a lock (codec-facts.lock beside it), so every fact
// is kept. Names read from the file go into reports as the movie's own texts
// do, shown with their control characters visible on a terminal.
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
// `libraryPaths`, and merges it into the file (rewritten whole, through
// platform/kernel/atomic_file). A question holding a tab or a line end is not
// kept.
void rememberFact(const std::string& question, const std::string& answer, const std::vector<std::string>& libraryPaths);

// The file's text for `body` (its lines before the checksum): the body and its
// checksum line. For tests that write a file of their own.
std::string sealedFacts(const std::string& body);

// Test seam: drops what was read, so that the next question reads the file again.
void forgetRecalledFacts();

} // namespace platform::codecs
