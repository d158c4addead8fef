/*
 * Runs shell commands with their output captured in files, and uses that to install the build
 * under a scratch DESTDIR.
 */
#include "tests/support/installed_tree.h"

#include <sys/wait.h>

#include <cstdlib>

namespace installed {

std::string quoted(const std::string& word)
{
    // Nothing but a quote is special between single quotes, so each one ends the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandRun runCommand(const std::string& command, const scratch::ScratchFolder& scratch)
{
    // The names are fixed, so runs sharing a scratch folder must not overlap.
    const fs::path out = scratch.file(".command-out");
    const fs::path err = scratch.file(".command-err");
    // The parentheses make the redirections cover a whole list such as "a; b", not just its last
    // command.
    std::string line = "(" + command + ") >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    int raw = std::system(line.c_str());
    CommandRun run;
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto text = [](const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    run.out = text(scratch.read(out.filename().string()));
    run.err = text(scratch.read(err.filename().string()));
    fs::remove(out);
    fs::remove(err);
    return run;
}

std::string InstalledTree::install() const
{
    CommandRun run = runCommand("DESTDIR=" + quoted(path().string()) + " " + quoted(MA_CMAKE) + " --install "
                                    + quoted(MA_BUILD_DIR) + " --prefix " + quoted(kPrefix.string()) + " --strip",
                                *this);
    return run.status == 0 ? std::string() : run.out + run.err;
}

} // namespace installed
