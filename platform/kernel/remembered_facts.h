// What slow libraries answered before, kept in a file under the user's cache
// folder, so that a run whose questions were all asked before does not load
// them. The codec libraries' answers are kept so (mmsystem/codec_facts), and
// the fonts' measures (gdi/font).
//
// Facts are kept for each library environment side by side (up to eight, the
// least recently learnt in dropped first), and an environment's facts are
// believed only while its files are the ones the answers came from: the same
// files (device, inode, size and change time), the same loader cache and
// library path, and a build that expects the same of them. So runs that
// alternate between environments (a debug library path, valgrind's) ask the
// libraries only the first time in each. A run believes every environment
// that holds: where two do (font files of two folders, both there), their
// questions name the files they are about.
//
// The file ends with a checksum of the rest: a file edited by hand, cut short
// or otherwise not as this program wrote it is ignored whole, and written anew
// from the libraries' answers; a folder that cannot be written only means
// every run asks the libraries. Processes learning facts side by side merge
// them into the file under a lock (the file's name and ".lock" beside it), so
// every fact is kept.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class RememberedFacts {
public:
    using Facts = std::vector<std::pair<std::string, std::string>>; // question, answer

    // The file `fileName` in the cache folder, whose first line is `header`
    // (the format of its facts); `build` is what this build expects of the
    // libraries, a line of its own in each environment.
    RememberedFacts(std::string fileName, std::string header, std::string build);

    // $XDG_CACHE_HOME/movie-analysis/FILE, or ~/.cache/movie-analysis/FILE;
    // "" when there is no such folder to use.
    std::string path() const;

    // The answer recorded for `question`, when the file holds one and still
    // holds. The file is read on the first call.
    std::optional<std::string> recalled(const std::string& question);

    // Records answers learnt from the files at `libraryPaths`, and merges
    // them into the file (rewritten whole, through platform/kernel/atomic_file)
    // in one write. A question holding a tab or a line end is not kept.
    void remember(const Facts& learnt, const std::vector<std::string>& libraryPaths);

    // Test seam: drops what was read, so that the next question reads the file again.
    void forget();

private:
    std::map<std::string, std::string> merge(const std::string& file, const Facts& learnt,
                                             const std::vector<std::string>& libraryPaths) const;
    void readOnce();

    std::string fileName_;
    std::string header_;
    std::string build_;
    std::mutex mutex_;
    bool read_ = false;
    std::map<std::string, std::string> facts_;
};

// The file's text for `body` (its lines before the checksum): the body and its
// checksum line. For tests that write a file of their own.
std::string sealedFacts(const std::string& body);

} // namespace platform
