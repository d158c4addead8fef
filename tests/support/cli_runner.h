// Running the movie-analysis program as a shell would, for the end-to-end
// tests: a scratch folder, the run's exit and output, and file helpers.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace fs = std::filesystem;

// The built program.
extern const fs::path kProgram;

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);

// A fresh folder in the temporary directory, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

struct CliRun {
    int status = -1; // -1 when the child did not exit by itself
    int signal = 0;
    std::string out;
    std::string err;
    std::string firstErrorLine() const { return err.substr(0, err.find('\n')); }
};

struct CliSetup {
    fs::path workingDir; // the test's own when empty
    std::string stdinPath = "/dev/null";
    int stdinFd = -1; // used instead of stdinPath when not negative
    std::string stdoutPath; // captured when empty
    std::string locale = "C"; // LC_ALL of the child
    std::optional<rlim_t> fileSizeLimit; // RLIMIT_FSIZE, with SIGXFSZ ignored
};

// Runs the program as a shell would; its output goes through files in
// `scratch`, so neither stream can block the other.
CliRun runCli(const std::vector<std::string>& arguments, const ScratchDir& scratch, const CliSetup& setup = {});

} // namespace cli
