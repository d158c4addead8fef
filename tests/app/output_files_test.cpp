// Every file the command line writes, under the conditions a shared folder, a
// full disk and a second run at once bring: for each writer and each case the
// exit status, the message, and the exact state of the target and of the
// folder afterwards (an old file kept byte for byte or a new one complete,
// nothing planted beside it touched, no temporary left).

#include "platform/gdi/font.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace cli;

const fs::path kDataDir = MA_TEST_DATA_DIR;
const std::string kSample = (kDataDir / "sample.avi").string();
const std::string kOtherMovie = (kDataDir / "info_tags.avi").string();

// Whether the bytes are a whole file of the writer's kind, not a piece of one.
bool completePdf(const std::string& b)
{
    return b.starts_with("%PDF-") && b.ends_with("%%EOF\n");
}
bool completePng(const std::string& b)
{
    return b.starts_with("\x89PNG\r\n\x1a\n") && b.ends_with(std::string("IEND\xae\x42\x60\x82", 8));
}
bool completeSvg(const std::string& b)
{
    return b.starts_with("<?xml") && b.ends_with("</svg>\n");
}
bool completeSave(const std::string& b)
{
    return b == readFile(kDataDir / "sample.saved.txt") || b == readFile(kDataDir / "info_tags.saved.txt");
}

// The series of a movie as a run on its own writes it, made once per movie
// and format.
const std::string& seriesOf(const std::string& movie, const std::string& extension)
{
    static ScratchDir references;
    static std::map<std::string, std::string> made;
    auto [it, fresh] = made.emplace(movie + extension, std::string());
    if (fresh) {
        fs::path file = references.path() / (std::to_string(made.size()) + extension);
        CliRun run = runCli({ movie, "-q", "--series", file.string() }, references);
        it->second = run.status == 0 ? readFile(file) : "(no series: " + run.err + ")";
    }
    return it->second;
}
bool completeSeriesCsv(const std::string& b)
{
    return b.starts_with("second,") && (b == seriesOf(kSample, ".csv") || b == seriesOf(kOtherMovie, ".csv"));
}
bool completeSeriesJson(const std::string& b)
{
    return b.starts_with("{\"schema\"") && (b == seriesOf(kSample, ".json") || b == seriesOf(kOtherMovie, ".json"));
}

struct Writer {
    const char* name;
    const char* option;
    const char* extension;
    const char* failure; // how its messages begin
    bool (*complete)(const std::string& bytes);
    const char* partner; // another option that takes a name of this extension
};

const Writer kWriters[] = {
    { "save", "--save", ".txt", "cannot save", completeSave, "--graph" },
    { "print_graph", "--print-graph", ".pdf", "cannot print", completePdf, "--print-report" },
    { "print_report", "--print-report", ".pdf", "cannot print", completePdf, "--print-graph" },
    { "graph_png", "--graph", ".png", "cannot write the graph", completePng, "--screenshot" },
    { "graph_svg", "--graph", ".svg", "cannot write the graph", completeSvg, "--save" },
    { "screenshot", "--screenshot", ".png", "cannot write the screenshot", completePng, "--graph" },
    { "series_csv", "--series", ".csv", "cannot write the series", completeSeriesCsv, "--save" },
    { "series_json", "--series", ".json", "cannot write the series", completeSeriesJson, "--save" },
};

// What a folder holds, entry by entry: the kind and the bytes or the link's
// target, so that any change, and any file left behind, shows.
using FolderState = std::map<std::string, std::string>;

FolderState stateOf(const fs::path& folder)
{
    FolderState state;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        fs::file_status status = fs::symlink_status(entry.path());
        if (fs::is_symlink(status))
            state[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            state[name] = "folder";
        else if (fs::is_fifo(status))
            state[name] = "fifo";
        else {
            // Long files by their size and a hash, so a failure stays readable.
            std::string bytes = readFile(entry.path());
            state[name] = bytes.size() <= 200 ? "file: " + bytes
                                              : "file of " + std::to_string(bytes.size()) + " bytes, hash "
                    + std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return state;
}

enum class Target {
    Complete, // a whole new file of the writer's kind, a regular file
    Old, // the old bytes, as they were
    Absent,
    Folder, // the folder of that name, still there
};

const std::string kOld = "the file that was there before\n";

// Done while the writer has its new file open, with the run's writes slowed
// down (tests/preload/slow_writes.cpp) so that the window stays open.
using During = std::function<void(const fs::path& folder, const std::string& target, pid_t run)>;

// A case prepares its folder and names the target in it.
struct Case {
    const char* name;
    std::function<std::string(const fs::path& folder, const Writer& writer)> prepare;
    std::vector<std::string> options; // besides the writer's own; "%" is the target
    int status; // negative: the run ends by that signal
    // The first lines of standard error, "" for none.
    std::function<std::string(const Writer& writer, const std::string& target)> message;
    Target target;
    std::function<void(CliSetup& setup)> setup = {};
    During during = {};
};

std::string refusal(const Writer& writer, const std::string& target, const std::string& why)
{
    return "movie-analysis: " + target + ": " + writer.failure + ": " + why;
}

std::string noMessage(const Writer&, const std::string&)
{
    return "";
}

// A failure found while writing: the plug-in's and the host's alerts come
// first, word for word, and the reason follows them on a line of its own.
std::string failedWhileWriting(const Writer& writer, const std::string& target, const std::string& why)
{
    const std::string option = writer.option;
    const std::string alert = option == "--save" ? "movie-analysis: " + target + ": Error saving file.\n"
        : option == "--print-report"            ? "movie-analysis: " + target + ": Error printing.\n"
                                                : "";
    return alert + refusal(writer, target, why);
}

std::string named(const fs::path& folder, const Writer& writer, const std::string& stem = "out")
{
    return (folder / (stem + writer.extension)).string();
}

std::string withOld(const fs::path& folder, const Writer& writer)
{
    std::string target = named(folder, writer);
    writeFile(target, kOld);
    return target;
}

// A folder that nobody may write into: a read-only file system for root, whom
// permissions do not stop, else a folder without write permission.
bool lockFolder(const fs::path& folder)
{
    fs::create_directory(folder);
    if (geteuid() == 0)
        return mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    return true;
}

// A full disk: a small file system filled up, when root may make one; else
// a file size limit on the run cuts every write short (the seam).
bool fullDiskAvailable()
{
    return geteuid() == 0;
}

bool fillDisk(const fs::path& folder)
{
    fs::create_directory(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        return false;
    writeFile(folder / "old.keep", kOld);
    int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) { }
    while (write(fd, block.data(), 1) > 0) { }
    close(fd);
    return true;
}

// The run of the program that has a file open in `folder`, among our children.
pid_t writerIn(const fs::path& folder)
{
    const std::string prefix = folder.string() + "/";
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        std::istringstream children(readFile(task.path() / "children"));
        for (pid_t child; children >> child;) {
            const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
            for (const auto& fd : fs::directory_iterator(fds, error)) {
                std::error_code unreadable;
                if (fs::read_symlink(fd.path(), unreadable).string().starts_with(prefix))
                    return child;
            }
        }
    }
    return 0;
}

// Runs the program with its writes slowed down, and calls `during` once, as
// soon as the run has a file open in `folder`.
CliRun runWhileWriting(const std::vector<std::string>& arguments, const fs::path& folder, CliSetup setup,
                       const std::function<void(pid_t writer)>& during)
{
    static ScratchDir outputs;
    setup.environment.push_back(std::string("LD_PRELOAD=") + MA_SLOW_WRITES);
    setup.environment.push_back("MA_SLOW_WRITE_MS=100");
    // The sanitizers' runtime would rather be loaded first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setup.environment.push_back("ASAN_OPTIONS=" + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    std::atomic<bool> finished { false };
    std::thread watcher([&] {
        while (!finished.load()) {
            if (pid_t writer = writerIn(folder)) {
                during(writer);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    CliRun run = runCli(arguments, outputs, setup);
    finished.store(true);
    watcher.join();
    return run;
}

// Runs the writer on the case's target and checks the outcome: the exit
// status, the message, the target, and that what stood beside it is as it was
// with nothing left behind.
void runCase(const Case& c, const Writer& writer, const fs::path& folder, const ScratchDir& scratch)
{
    fs::create_directory(folder);
    std::string target = c.prepare(folder, writer);
    FolderState before = stateOf(folder);
    before.erase(fs::path(target).filename().string());

    std::vector<std::string> arguments { kSample, writer.option, target };
    for (const std::string& option : c.options) {
        if (option == "PARTNER") {
            arguments.push_back(writer.partner);
            arguments.push_back(target);
        } else {
            arguments.push_back(option);
        }
    }
    CliSetup setup;
    setup.stdoutPath = "/dev/null";
    if (c.setup)
        c.setup(setup);
    bool acted = false;
    CliRun run = c.during ? runWhileWriting(arguments, folder, setup, [&](pid_t writing) {
        c.during(folder, target, writing);
        acted = true;
    })
                          : runCli(arguments, scratch, setup);
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, error);
    EXPECT_EQ(acted, static_cast<bool>(c.during)) << "the run was caught while it wrote";
    EXPECT_EQ(run.status >= 0 ? run.status : -run.signal, c.status) << run.err;
    const std::string message = c.message(writer, target);
    EXPECT_EQ(run.err.substr(0, message.empty() ? run.err.find('\n') : message.size()), message) << run.err;

    FolderState after = stateOf(folder);
    std::string targetName = fs::path(target).filename().string();
    auto it = after.find(targetName);
    switch (c.target) {
    case Target::Complete:
        ASSERT_NE(it, after.end());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target, error))) << "the link is replaced, not followed";
        EXPECT_TRUE(writer.complete(readFile(target)));
        break;
    case Target::Old:
        ASSERT_NE(it, after.end());
        EXPECT_EQ(it->second, "file: " + kOld);
        break;
    case Target::Absent:
        EXPECT_FALSE(fs::exists(fs::symlink_status(target, error)));
        break;
    case Target::Folder:
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_TRUE(fs::is_empty(target));
        break;
    }
    if (it != after.end())
        after.erase(it);
    EXPECT_EQ(after, before) << "what stood beside the target is as it was, and nothing is left behind";
}

class OutputFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const fs::path& mounted : mounts_)
            umount(mounted.c_str());
    }
    ScratchDir scratch_;
    std::vector<fs::path> mounts_;
};

TEST_F(OutputFiles, EveryWriterUnderEveryCondition)
{
    const Case cases[] = {
        { "a new file", [](const fs::path& f, const Writer& w) { return named(f, w); }, {}, 0, noMessage,
          Target::Complete },
        { "an existing file without --force", withOld, {}, 1,
          [](const Writer& w, const std::string& t) { return refusal(w, t, "File exists; use --force to replace it"); },
          Target::Old },
        { "an existing file with --force", withOld, { "--force" }, 0, noMessage, Target::Complete },
        { "a symbolic link to a file of ours",
          [](const fs::path& f, const Writer& w) {
              writeFile(f / "ours", kOld);
              fs::create_symlink(f / "ours", named(f, w));
              return named(f, w);
          },
          { "--force" }, 0, noMessage, Target::Complete },
        { "a dangling symbolic link",
          [](const fs::path& f, const Writer& w) {
              fs::create_symlink(f / "nowhere", named(f, w));
              return named(f, w);
          },
          { "--force" }, 0, noMessage, Target::Complete },
        { "a link to /dev/full",
          [](const fs::path& f, const Writer& w) {
              fs::create_symlink("/dev/full", named(f, w));
              return named(f, w);
          },
          { "--force" }, 0, noMessage, Target::Complete },
        { "names planted beside it: links, a FIFO",
          [](const fs::path& f, const Writer& w) {
              std::string target = withOld(f, w);
              writeFile(f / "ours", kOld);
              for (const char* tail : { ".part", ".tmp", "~" })
                  fs::create_symlink(f / "ours", target + tail);
              mkfifo((target + ".XXXXXX").c_str(), 0644);
              mkfifo((f / ".tmp-0000000000000000").c_str(), 0644);
              return target;
          },
          { "--force" }, 0, noMessage, Target::Complete },
        { "a folder of that name",
          [](const fs::path& f, const Writer& w) {
              fs::create_directory(named(f, w));
              return named(f, w);
          },
          { "--force" }, 1, [](const Writer& w, const std::string& t) { return refusal(w, t, "Is a directory"); },
          Target::Folder },
        { "a folder that does not exist",
          [](const fs::path& f, const Writer& w) { return named(f / "none", w); }, {}, 1,
          [](const Writer& w, const std::string& t) { return refusal(w, t, "No such file or directory"); },
          Target::Absent },
        { "a name over NAME_MAX",
          [](const fs::path& f, const Writer& w) { return named(f, w, std::string(300, 'n')); }, {}, 1,
          [](const Writer& w, const std::string& t) {
              return refusal(w, t, std::string(w.option) == "--save" ? "File name too long (at most 259 bytes)"
                                                                     : "File name too long");
          },
          Target::Absent },
        { "the same name for two options",
          [](const fs::path& f, const Writer& w) {
              // --save takes any name; its partner --graph wants a picture's.
              return std::string(w.option) == "--save" ? (f / "out.svg").string() : named(f, w);
          },
          { "PARTNER" }, 1,
          [](const Writer& w, const std::string& t) {
              // Outputs are checked in this order; the later one is refused.
              const std::vector<std::pair<std::string, std::string>> order {
                  { "--save", "cannot save" },
                  { "--series", "cannot write the series" },
                  { "--print-report", "cannot print" },
                  { "--print-graph", "cannot print" },
                  { "--graph", "cannot write the graph" },
                  { "--screenshot", "cannot write the screenshot" },
              };
              auto rank = [&](const std::string& option) {
                  return std::find_if(order.begin(), order.end(), [&](const auto& o) { return o.first == option; });
              };
              auto a = rank(w.option);
              auto b = rank(w.partner);
              auto [first, second] = a < b ? std::pair(a, b) : std::pair(b, a);
              return "movie-analysis: " + t + ": " + second->second + ": named by both " + first->first + " and "
                  + second->first;
          },
          Target::Absent },
        { "a file-size limit that would kill the run", withOld, { "--force" }, 1,
          [](const Writer& w, const std::string& t) { return failedWhileWriting(w, t, "File too large"); },
          Target::Old,
          [](CliSetup& setup) {
              setup.fileSizeLimit = 300;
              setup.atSizeLimit = CliSetup::AtSizeLimit::Signal;
          } },
    };

    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            fs::path folder = scratch_.path() / (std::string(writer.name) + "_" + std::to_string(&c - cases));
            runCase(c, writer, folder, scratch_);
        }
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// What may happen while a writer has its new file open, the window held open
// by slow writes: another process makes the target, a signal or SIGKILL ends
// the run, the folder becomes read-only. The old file, or the one that
// appeared, stays; nothing is left beside it.
TEST_F(OutputFiles, EveryWriterWhileItWrites)
{
    auto endedBy = [](int signal) {
        return [signal](const fs::path&, const std::string&, pid_t run) { kill(run, signal); };
    };
    auto refuseUnnamedFiles = [](CliSetup& setup) { setup.environment.push_back("MA_REFUSE_TMPFILE=1"); };
    const Case cases[] = {
        { "a target that appears meanwhile, without --force", [](const fs::path& f, const Writer& w) { return named(f, w); },
          {}, 1,
          [](const Writer& w, const std::string& t) {
              return failedWhileWriting(w, t, "File exists; use --force to replace it");
          },
          Target::Old, {}, [](const fs::path&, const std::string& target, pid_t) { writeFile(target, kOld); } },
        { "SIGHUP", withOld, { "--force" }, -SIGHUP, noMessage, Target::Old, {}, endedBy(SIGHUP) },
        { "SIGQUIT", withOld, { "--force" }, -SIGQUIT, noMessage, Target::Old, {}, endedBy(SIGQUIT) },
        { "SIGPIPE", withOld, { "--force" }, -SIGPIPE, noMessage, Target::Old, {}, endedBy(SIGPIPE) },
        { "SIGUSR1", withOld, { "--force" }, -SIGUSR1, noMessage, Target::Old, {}, endedBy(SIGUSR1) },
        { "SIGKILL", withOld, { "--force" }, -SIGKILL, noMessage, Target::Old, {}, endedBy(SIGKILL) },
        { "SIGTERM where unnamed files are refused", withOld, { "--force" }, -SIGTERM, noMessage, Target::Old,
          refuseUnnamedFiles, endedBy(SIGTERM) },
        { "the folder made read-only", withOld, { "--force" }, 1,
          [](const Writer& w, const std::string& t) { return failedWhileWriting(w, t, "Permission denied"); },
          Target::Old, [](CliSetup& setup) { setup.permissions = CliSetup::Permissions::Binding; },
          [](const fs::path& folder, const std::string&, pid_t) {
              fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
          } },
        { "replacing a file only its owner may read",
          [](const fs::path& f, const Writer& w) {
              std::string target = withOld(f, w);
              chmod(target.c_str(), 0600);
              return target;
          },
          { "--force" }, 0, noMessage, Target::Complete, {},
          [](const fs::path& folder, const std::string&, pid_t run) {
              const std::string prefix = folder.string() + "/";
              for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(run) + "/fd")) {
                  std::error_code error;
                  if (!fs::read_symlink(fd.path(), error).string().starts_with(prefix))
                      continue;
                  struct stat meanwhile {};
                  ASSERT_EQ(stat(fd.path().c_str(), &meanwhile), 0);
                  EXPECT_EQ(meanwhile.st_mode & 0077, 0u) << "the new file is readable by no more people";
              }
          } },
    };
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            fs::path folder = scratch_.path() / (std::string(writer.name) + "_while_" + std::to_string(&c - cases));
            runCase(c, writer, folder, scratch_);
        }
    }
}

// Where the file system has no unnamed files, the new file has a name of our
// own beside the target: SIGKILL leaves it, and a later run that writes there
// removes it once nobody holds it and it has not been written for a while.
TEST_F(OutputFiles, WhereUnnamedFilesAreRefusedAKilledRunsFileIsRemovedLater)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        fs::path folder = scratch_.path() / (std::string(writer.name) + "_named");
        fs::create_directory(folder);
        std::string target = withOld(folder, writer);
        CliSetup setup;
        setup.stdoutPath = "/dev/null";
        setup.environment.push_back("MA_REFUSE_TMPFILE=1");
        const std::vector<std::string> arguments { kSample, writer.option, target, "--force" };
        CliRun killed = runWhileWriting(arguments, folder, setup, [](pid_t run) { kill(run, SIGKILL); });
        EXPECT_EQ(killed.signal, SIGKILL);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != target)
                left.push_back(entry.path());
        ASSERT_EQ(left.size(), 1u) << "the named file SIGKILL leaves";
        EXPECT_TRUE(left[0].filename().string().starts_with(".tmp-"));
        const timespec anHourAgo[2] = { { std::time(nullptr) - 3600, 0 }, { std::time(nullptr) - 3600, 0 } };
        utimensat(AT_FDCWD, left[0].c_str(), anHourAgo, 0);

        CliRun again = runCli(arguments, scratch_, setup);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(writer.complete(readFile(target)));
        EXPECT_EQ(stateOf(folder).size(), 1u) << "the target alone";
    }
}

// A folder nobody may write into, and a disk that is full: the old file stays
// byte for byte and nothing is left beside it; the message says why.
TEST_F(OutputFiles, AReadOnlyFolderAndAFullDisk)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        fs::path locked = scratch_.path() / (std::string(writer.name) + "_locked");
        ASSERT_TRUE(lockFolder(locked)) << "cannot make a read-only folder";
        if (geteuid() == 0)
            mounts_.push_back(locked);
        std::string target = named(locked, writer);
        CliSetup setup;
        setup.stdoutPath = "/dev/null";
        CliRun run = runCli({ kSample, writer.option, target }, scratch_, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.firstErrorLine(),
                  refusal(writer, target, geteuid() == 0 ? "Read-only file system" : "Permission denied"));
        EXPECT_TRUE(fs::is_empty(locked));

        fs::path full = scratch_.path() / (std::string(writer.name) + "_full");
        std::string old;
        if (fullDiskAvailable()) {
            ASSERT_TRUE(fillDisk(full)) << "cannot make a small file system";
            mounts_.push_back(full);
            target = named(full, writer);
            fs::rename(full / "old.keep", target);
        } else {
            // RLIMIT_FSIZE stands for the full disk; the messages fit below it.
            fs::create_directory(full);
            target = named(full, writer);
            writeFile(target, kOld);
            setup.fileSizeLimit = 300;
        }
        FolderState before = stateOf(full);
        run = runCli({ kSample, writer.option, target, "--force" }, scratch_, setup);
        [&] {
            EXPECT_EQ(run.status, 1);
            std::string why = fullDiskAvailable() ? "No space left on device" : "File too large";
            const std::string message = failedWhileWriting(writer, target, why) + "\n";
            EXPECT_EQ(run.err.substr(0, message.size()), message) << run.err;
            EXPECT_EQ(stateOf(full), before) << "the old file stands and no temporary is left";
        }();
    }
}

// Without the font files nothing is drawn at all, rather than pictures and
// pages without text: the run names the font file and stops before any work.
// The saved report and the series need no fonts.
TEST_F(OutputFiles, MissingFontsAreNamedOnceAndNothingIsDrawn)
{
    fs::path noFonts = scratch_.path() / "no_fonts";
    fs::create_directory(noFonts);
    setenv("MA_FONT_DIR", noFonts.c_str(), 1);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        fs::path folder = scratch_.path() / (std::string(writer.name) + "_fonts");
        fs::create_directory(folder);
        std::string target = named(folder, writer);
        CliSetup setup;
        setup.stdoutPath = "/dev/null";
        CliRun run = runCli({ kSample, writer.option, target }, scratch_, setup);
        if (std::string(writer.option) == "--save" || std::string(writer.option) == "--series") {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(writer.complete(readFile(target)));
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "movie-analysis: " + (noFonts / "DejaVuSans.ttf").string()
                      + ": cannot read the font file: No such file or directory\n");
        EXPECT_TRUE(fs::is_empty(folder));
    }
    unsetenv("MA_FONT_DIR");
}

// A font file that is no regular file (a FIFO would block its reader
// forever, a folder cannot be read) is refused by name at once.
TEST_F(OutputFiles, AFontFileThatIsNoRegularFileIsRefused)
{
    for (const char* kind : { "fifo", "folder" }) {
        fs::path fonts = scratch_.path() / (std::string("fonts_") + kind);
        fs::create_directory(fonts);
        for (const char* font : { platform::kRegularFontPath, platform::kBoldFontPath, platform::kFixedBoldFontPath })
            fs::create_symlink(font, fonts / fs::path(font).filename());
        const fs::path odd = fonts / fs::path(platform::kFixedFontPath).filename();
        if (std::string(kind) == "fifo")
            ASSERT_EQ(mkfifo(odd.c_str(), 0644), 0);
        else
            fs::create_directory(odd);
        for (const Writer& writer : kWriters) {
            if (std::string(writer.option) == "--save" || std::string(writer.option) == "--series")
                continue; // they draw nothing
            SCOPED_TRACE(std::string(writer.name) + ", " + kind);
            fs::path folder = scratch_.path() / (std::string(writer.name) + "_" + kind);
            fs::create_directory(folder);
            CliSetup setup;
            setup.stdoutPath = "/dev/null";
            setup.environment.push_back("MA_FONT_DIR=" + fonts.string());
            CliRun run = runCli({ kSample, writer.option, named(folder, writer) }, scratch_, setup);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "movie-analysis: " + odd.string() + ": cannot read the font file: Not a regular file\n");
            EXPECT_TRUE(fs::is_empty(folder));
        }
    }
}

// A run of the program that the test does not wait for.
pid_t start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { kProgram.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    return child;
}

int finish(pid_t child)
{
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) { }
    return raw;
}

// SIGINT at any moment of a long print (or of any other writer's work): the
// run ends as the signal ends it, and the target is the old file or a whole
// new one, with nothing left beside it.
TEST_F(OutputFiles, AnInterruptedRunLeavesTheOldFileOrAWholeNewOne)
{
    for (const Writer& writer : kWriters) {
        for (int delayMs : { 15, 30, 45, 60, 75 }) {
            SCOPED_TRACE(std::string(writer.name) + ", SIGINT after " + std::to_string(delayMs) + " ms");
            fs::path folder = scratch_.path() / (std::string(writer.name) + "_int_" + std::to_string(delayMs));
            fs::create_directory(folder);
            std::string target = withOld(folder, writer);
            // Prints are made long enough to be interrupted while they print.
            std::vector<std::string> arguments { kSample, writer.option, target, "--force" };
            if (std::string(writer.option).starts_with("--print"))
                arguments.insert(arguments.end(), { "--printer-dpi", "1200", "--printer-bands", "64" });
            pid_t child = start(arguments);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            kill(child, SIGINT);
            int raw = finish(child);
            EXPECT_TRUE((WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) || (WIFEXITED(raw) && WEXITSTATUS(raw) == 0))
                << raw;
            std::string bytes = readFile(target);
            EXPECT_TRUE(bytes == kOld || writer.complete(bytes));
            FolderState left = stateOf(folder);
            EXPECT_EQ(left.size(), 1u) << "no temporary is left";
        }
    }
}

// Two runs writing the same target at once, again and again: every result is
// a whole file of one of them.
TEST_F(OutputFiles, TwoRunsAtOnceLeaveAWholeFileOfOne)
{
    constexpr int kRounds = 50;
    std::vector<std::string> targets;
    for (const Writer& writer : kWriters)
        targets.push_back(named(scratch_.path(), writer, writer.name));
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::pair<pid_t, const Writer*>> children;
        for (std::size_t i = 0; i < std::size(kWriters); ++i) {
            for (const std::string& movie : { kSample, kOtherMovie })
                children.emplace_back(start({ movie, kWriters[i].option, targets[i], "--force" }), &kWriters[i]);
        }
        for (auto [child, writer] : children) {
            int raw = finish(child);
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
                << writer->name << ", round " << round << ": " << raw;
        }
        for (std::size_t i = 0; i < std::size(kWriters); ++i)
            EXPECT_TRUE(kWriters[i].complete(readFile(targets[i]))) << kWriters[i].name << ", round " << round;
    }
    EXPECT_EQ(stateOf(scratch_.path()).size(), std::size(kWriters)) << "the targets alone";
}

} // namespace
