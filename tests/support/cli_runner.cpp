#include "tests/support/cli_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "movie_analysis_test_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Runs the program as a shell would; its output goes through files in
// `scratch`, so neither stream can block the other.
CliRun runCli(const std::vector<std::string>& arguments, const ScratchDir& scratch, const CliSetup& setup)
{
    std::string outPath = setup.stdoutPath.empty() ? scratch / ".stdout" : setup.stdoutPath;
    std::string errPath = scratch / ".stderr";
    std::vector<std::string> words { kProgram.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        std::string_view variable = *v;
        if (!variable.starts_with("LC_") && !variable.starts_with("LANG=") && !variable.starts_with("LANGUAGE="))
            variables.emplace_back(variable);
    }
    variables.push_back("LC_ALL=" + setup.locale);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string workingDir = setup.workingDir.string();

    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int in = setup.stdinFd >= 0 ? setup.stdinFd : open(setup.stdinPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0)
            _exit(126);
        if (setup.fileSizeLimit) {
            rlimit limit { *setup.fileSizeLimit, *setup.fileSizeLimit };
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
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
    return run;
}

} // namespace cli
