// What the codec libraries answered before, kept in a file under the user's
// cache folder (platform/kernel/remembered_facts), so that a run whose
// questions were all asked before does not load libavcodec and libavformat
// (about a hundred shared libraries, most of a short run's time) just to name
// a compressor. Its environments are those of the two libraries' files, and a
// build made against the same major versions. Names read from the file go
// into reports as the movie's own texts do, shown with their control
// characters visible on a terminal.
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
