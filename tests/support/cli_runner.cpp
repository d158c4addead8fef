/*
 * Runs the program as a child process with chosen arguments, environment, streams and limits, and
 * collects its output and its exit status or signal. Each run also passes the child a FIFO in
 * MA_LIVE_COUNTS; after a normal exit, a missing or differing pair of start and end lines goes to
 * the installed reporter, or to stderr. Arguments and environment are laid out before the fork, so
 * the child needs little more than system calls up to execve. Output files and FIFO have fixed
 * names, so runs sharing a scratch folder must not overlap.
 */
#include "tests/support/cli_runner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace cli {

const fs::path kProgram = fs::path(MA_BIN_DIR) / "movie-analysis";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> lines(const std::string& text)
{
    // A final newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

namespace {

// The program's counts come through a FIFO rather than a file: a run with a
// file size limit (RLIMIT_FSIZE) must still be able to tell them. The reading
// end is open before the program starts, so its opening for writing never
// waits, and what it writes (two short lines) stays in the pipe until read.
class CountsChannel {
public:
    explicit CountsChannel(const ScratchDir& scratch)
        : path_(scratch / ".live-counts")
    {
        ::unlink(path_.c_str());
        if (mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO for the live counts");
        // Without O_NONBLOCK this open would wait for a writer that does not exist yet; O_CLOEXEC
        // keeps the reading end out of the program.
        fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            throw std::runtime_error("cannot open the FIFO for the live counts");
    }
    ~CountsChannel()
    {
        if (fd_ >= 0)
            close(fd_);
        ::unlink(path_.c_str());
    }
    CountsChannel(const CountsChannel&) = delete;
    CountsChannel& operator=(const CountsChannel&) = delete;

    const std::string& path() const { return path_; }

    // Everything written so far; called once the program has ended.
    std::string take()
    {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            // Buffered bytes come first, then 0 once no writer is left, or EAGAIN while some
            // process still holds the writing end; both end the loop.
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return bytes;
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

// The line that starts with `label` and a space, without them.
std::string countsLine(const std::string& lines, const std::string& label)
{
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // The space makes the label match whole: for "end", the line "end a=1" gives "a=1", while
        // "ending a=1" is passed over.
        if (line.rfind(label + " ", 0) == 0)
            return line.substr(label.size() + 1);
    }
    return {};
}

std::map<std::string, std::string> countsByName(const std::string& line)
{
    std::map<std::string, std::string> counts;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        // "a=3 b" gives a the value "3" and b an empty one; a repeated name keeps its last value.
        std::size_t equals = word.find('=');
        counts[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    return counts;
}

CountsProblemReporter& reporter()
{
    static CountsProblemReporter installed;
    return installed;
}

void reportCountsProblem(const std::string& message)
{
    if (reporter())
        reporter()(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

std::string commandText(const std::vector<std::string>& arguments)
{
    std::string text = "movie-analysis";
    for (const std::string& argument : arguments)
        text += " " + argument;
    return text;
}

} // namespace

void setCountsProblemReporter(CountsProblemReporter report)
{
    reporter() = std::move(report);
}

std::vector<std::string> differingCounts(const std::string& before, const std::string& after)
{
    std::map<std::string, std::string> first = countsByName(before);
    std::map<std::string, std::string> second = countsByName(after);
    std::vector<std::string> differing;
    // This pass finds changed and vanished counts, the next one only new names: "a=2 b=1" against
    // "a=3 c=1" gives "a 2 -> 3", "b 1 -> (none)" and "c (none) -> 1".
    for (const auto& [name, value] : first) {
        auto it = second.find(name);
        std::string later = it == second.end() ? "(none)" : it->second;
        if (later != value)
            differing.push_back(name + " " + value + " -> " + later);
    }
    for (const auto& [name, value] : second) {
        if (!first.contains(name))
            differing.push_back(name + " (none) -> " + value);
    }
    return differing;
}

// Runs the program as a shell would; its output goes through files in
// `scratch`, so neither stream can block the other.
CliRun runCli(const std::vector<std::string>& arguments, const ScratchDir& scratch, const CliSetup& setup)
{
    std::string outPath = setup.stdoutPath.empty() ? scratch / ".stdout" : setup.stdoutPath;
    std::string errPath = scratch / ".stderr";
    std::vector<std::string> words { setup.program.empty() ? kProgram.string() : setup.program.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Holds pointers into words, which must not grow from here to execve; envp depends on
    // variables in the same way.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    CountsChannel counts(scratch);
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        std::string_view variable = *v;
        // The comparison includes the equals sign, so an own "PATH=/x" replaces PATH but not
        // PATHEXT. Each entry of setup.environment needs that sign: without it the prefix is empty
        // and matches every variable.
        const bool given = std::any_of(setup.environment.begin(), setup.environment.end(), [&](const std::string& own) {
            return variable.starts_with(own.substr(0, own.find('=') + 1));
        });
        // Replaced variables are left out rather than followed by a second entry, because getenv
        // takes the first of two with the same name.
        if (!variable.starts_with("LC_") && !variable.starts_with("LANG=") && !variable.starts_with("LANGUAGE=")
            && !variable.starts_with("MA_LIVE_COUNTS=")
            && !(setup.cacheHome && variable.starts_with("XDG_CACHE_HOME=")) && !given)
            variables.emplace_back(variable);
    }
    if (setup.cacheHome)
        variables.push_back("XDG_CACHE_HOME=" + *setup.cacheHome);
    variables.insert(variables.end(), setup.environment.begin(), setup.environment.end());
    variables.push_back("LC_ALL=" + setup.locale);
    variables.push_back("MA_LIVE_COUNTS=" + counts.path());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string workingDir = setup.workingDir.string();

    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // A descriptor from the caller wins over the path. Relative stream paths are opened before
        // chdir, while a relative program path is resolved after it.
        int in = setup.stdinFd >= 0 ? setup.stdinFd : open(setup.stdinPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit keeps this copy of the test process from running exit handlers or flushing
        // inherited buffers. 126 means the preparation failed, 127 below that execve did.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0)
            _exit(126);
        if (setup.fileSizeLimit) {
            rlimit limit { *setup.fileSizeLimit, *setup.fileSizeLimit };
            // An ignored signal stays ignored through execve, so a write past the limit fails with
            // EFBIG; by default SIGXFSZ ends the program.
            if (setup.atSizeLimit == CliSetup::AtSizeLimit::WriteFails)
                signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        // A run ended by SIGQUIT or SIGXFSZ leaves no core file in the tests' folder.
        rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        if (setup.permissions == CliSetup::Permissions::Binding && geteuid() == 0) {
            // execve gives root its capabilities anew within the bounding set, so dropping these
            // first makes file permissions bind although the user id stays 0.
            for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
                if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                    _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) { }
    CliRun run;
    if (WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        run.signal = WTERMSIG(raw);
    if (setup.stdoutPath.empty())
        run.out = readFile(outPath);
    run.err = readFile(errPath);

    std::string lines = counts.take();
    run.countsAtStart = countsLine(lines, "start");
    run.countsAtEnd = countsLine(lines, "end");
    // A run ended by a signal may not have reached its end line and is not judged. Exits with 126
    // or 127 are, and show up as missing counts.
    if (WIFEXITED(raw)) {
        std::string exited = commandText(arguments) + ": exited with " + std::to_string(run.status);
        if (run.countsAtStart.empty() || run.countsAtEnd.empty()) {
            reportCountsProblem(exited + " without writing its live counts; it wrote:\n" + lines);
        } else if (run.countsAtEnd != run.countsAtStart) {
            std::string differing;
            for (const std::string& count : differingCounts(run.countsAtStart, run.countsAtEnd))
                differing += "\n  " + count;
            reportCountsProblem(exited + " without giving back all it made:" + differing);
        }
    }
    return run;
}

std::vector<std::string> preloading(const std::string& library)
{
    // runCli lets these entries replace inherited ones, so existing ASAN_OPTIONS are carried over
    // by hand. The added option stops the sanitizer from insisting that its runtime is loaded
    // first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return { "LD_PRELOAD=" + library,
        "ASAN_OPTIONS=" + (asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0" };
}

std::string loadedFiles(const std::vector<std::string>& arguments, const ScratchDir& scratch, const CliSetup& setup)
{
    const std::string prefix = scratch / "loader";
    // Reaches the program through environ, which runCli copies; the running test process read its
    // own loader settings at startup.
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", prefix.c_str(), 1);
    runCli(arguments, scratch, setup);
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    std::string log;
    // The loader appends a process id to the prefix, so files are found by how their names start.
    // Removing them lets the next call in this folder start clean.
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        if (entry.path().filename().string().starts_with("loader")) {
            log += readFile(entry.path());
            fs::remove(entry.path());
        }
    return log;
}

} // namespace cli
