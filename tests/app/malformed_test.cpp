// Hostile movies run through the movie-analysis program: for each case of the
// table in tests/support/malformed_movies.h, its exit status, the first line
// it writes on standard error, whether a report is printed, and that it was
// not ended by a signal. How fast each run is, is bench/malformed_bench.cpp's
// business; here a run only must not hang.

#include "tests/support/cli_runner.h"
#include "tests/support/malformed_movies.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace malformed {

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace malformed

namespace {

using namespace cli;
using malformed::MalformedCase;

// Kills the children of this process that still run when the time is up, so
// that a movie that makes the program hang fails its case instead of the
// whole test run. Nothing waits on wall-clock time otherwise: a generous
// limit, far beyond any run's expected time even under the sanitizers.
class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit)
        : watcher_([this, limit] { watch(limit); })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

    bool fired()
    {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return done_; }))
            return;
        fired_ = true;
        killChildren();
    }

    // A child that has not been waited for keeps its process id, so the ids
    // found here are this process's own children.
    static void killChildren()
    {
        const pid_t self = getpid();
        DIR* processes = opendir("/proc");
        if (!processes)
            return;
        while (dirent* entry = readdir(processes)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0')
                continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
            std::size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            char state = 0;
            long parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
        closedir(processes);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread watcher_;
};

constexpr std::chrono::seconds kHangLimit { 30 };

class MalformedMovie : public ::testing::TestWithParam<MalformedCase> {
protected:
    ScratchDir scratch_;
};

TEST_P(MalformedMovie, ExitStatusAndFirstMessageLine)
{
    const MalformedCase& c = GetParam();
    const std::string movie = scratch_ / (std::string(c.name) + ".avi");
    c.write(movie);

    CliRun run;
    bool hung = false;
    {
        HangGuard guard(kHangLimit);
        run = runCli({ movie }, scratch_);
        hung = guard.fired();
    }
    ASSERT_FALSE(hung) << "hung: killed after " << kHangLimit.count() << " s";
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.err;
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.firstErrorLine(), malformed::expectedFirstErrorLine(c, movie));
    EXPECT_EQ(!run.out.empty(), c.report) << run.out;
}

// The statistics, the facts, the CSV row and the frames are worked out from
// the same hostile record: each ends as the report does, without a signal.
TEST_P(MalformedMovie, StatisticsFactsRowsAndFramesEndAsTheReportDoes)
{
    const MalformedCase& c = GetParam();
    const std::string movie = scratch_ / (std::string(c.name) + ".avi");
    c.write(movie);
    // The frames go to a file: ten million rows are not for a pipe to a test.
    const std::vector<std::vector<std::string>> forms { { "--stats" }, { "--json" }, { "--csv" },
        { "-q", "--frames", scratch_ / "frames.csv", "--force" } };
    for (const std::vector<std::string>& form : forms) {
        SCOPED_TRACE(form.front());
        std::vector<std::string> arguments = form;
        arguments.push_back(movie);
        CliRun run;
        bool hung = false;
        {
            HangGuard guard(kHangLimit);
            run = runCli(arguments, scratch_);
            hung = guard.fired();
        }
        ASSERT_FALSE(hung) << "hung: killed after " << kHangLimit.count() << " s";
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
    }
}

// The check reads every hostile movie that is a movie too: no hang, no
// signal, an error for every damaged one, and its count as the last line.
class MalformedMovieCheck : public MalformedMovie {};

std::vector<MalformedCase> moviesToCheck()
{
    std::vector<MalformedCase> cases = malformed::malformedCases();
    std::erase_if(cases, [](const MalformedCase& c) { return !c.report; });
    return cases;
}

TEST_P(MalformedMovieCheck, CheckEndsWithItsCount)
{
    const MalformedCase& c = GetParam();
    const std::string movie = scratch_ / (std::string(c.name) + ".avi");
    c.write(movie);
    CliRun run;
    bool hung = false;
    {
        HangGuard guard(kHangLimit);
        run = runCli({ "--check", movie }, scratch_);
        hung = guard.fired();
    }
    ASSERT_FALSE(hung) << "hung: killed after " << kHangLimit.count() << " s";
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err;
    if (c.status == 3) {
        EXPECT_EQ(run.status, 3) << "a damaged movie has an error:\n" << run.out;
    }
    const std::size_t last = run.out.size() < 2 ? std::string::npos : run.out.rfind('\n', run.out.size() - 2);
    const std::string count = run.out.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(count.rfind(movie + ": ", 0), 0u) << run.out;
    EXPECT_NE(count.find(" note"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(MalformedMovies, MalformedMovie, ::testing::ValuesIn(malformed::malformedCases()),
                         [](const ::testing::TestParamInfo<MalformedCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(MalformedMovies, MalformedMovieCheck, ::testing::ValuesIn(moviesToCheck()),
                         [](const ::testing::TestParamInfo<MalformedCase>& p) { return std::string(p.param.name); });

} // namespace
