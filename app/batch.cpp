#include "app/batch.h"

#include "app/analysis_session.h"
#include "app/messages.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

namespace {

struct ResultHeader {
    std::uint32_t index;
    std::int32_t status;
    std::uint64_t outSize;
    std::uint64_t errSize;
    std::uint64_t startSize; // bytes at the front of err that the worker's start said
};

struct Result {
    int status = kExitFailure;
    MovieOutput output;
};

struct Worker {
    pid_t pid = -1;
    int tasks = -1; // we write movie numbers here
    int results = -1; // and read the worker's results here
    std::optional<std::size_t> busyWith;
};

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One job a core this process may run on.
int jobCount(const Options& options, std::size_t movies)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    long cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                     : sysconf(_SC_NPROCESSORS_ONLN);
    std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs)
                                        : static_cast<std::size_t>(cores > 0 ? cores : 1);
    return static_cast<int>(std::min(jobs, movies));
}

int analyseHere(const Options& options, const std::vector<std::string>& movies)
{
    AnalysisSession session(options);
    if (!session.ready())
        return kExitFailure;
    int status = kExitDone;
    for (std::size_t i = 0; i < movies.size(); ++i) {
        status = std::max(status, session.analyse(movies[i], i));
        if (outputFailed())
            break;
    }
    return status;
}

// The worker's life: a session of its own, then one movie per number read,
// until the pipe closes.
[[noreturn]] void runWorker(const Options& options, const std::vector<std::string>& movies, int tasks, int results)
{
    MovieOutput startup;
    holdOutput(&startup);
    int exitStatus = 0;
    {
        AnalysisSession session(options);
        std::uint32_t index = 0;
        while (readAll(tasks, &index, sizeof index) && index < movies.size()) {
            MovieOutput output;
            holdOutput(&output);
            int status = kExitFailure;
            if (session.ready())
                status = session.analyse(movies[index], index);
            // What the start had to say comes with the first movie.
            const std::uint64_t startSize = startup.err.size();
            output.err = startup.err + output.err;
            startup.err.clear();
            holdOutput(nullptr);
            ResultHeader header { index, status, output.out.size(), output.err.size(), startSize };
            if (!writeAll(results, &header, sizeof header) || !writeAll(results, output.out.data(), output.out.size())
                || !writeAll(results, output.err.data(), output.err.size())) {
                exitStatus = 1;
                break;
            }
        }
    }
    _exit(exitStatus);
}

// `others` are the workers started before: the new one must not hold their
// pipes open, or they would never see the end of their work.
bool startWorker(const Options& options, const std::vector<std::string>& movies, Worker& worker,
                 const std::vector<Worker>& others)
{
    int tasks[2];
    int results[2];
    if (pipe(tasks) != 0)
        return false;
    if (pipe(results) != 0) {
        close(tasks[0]);
        close(tasks[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : { tasks[0], tasks[1], results[0], results[1] })
            close(fd);
        return false;
    }
    if (pid == 0) {
        close(tasks[1]);
        close(results[0]);
        for (const Worker& other : others) {
            if (other.pid > 0) {
                close(other.tasks);
                close(other.results);
            }
        }
        runWorker(options, movies, tasks[0], results[1]);
    }
    close(tasks[0]);
    close(results[1]);
    worker.pid = pid;
    worker.tasks = tasks[1];
    worker.results = results[0];
    return true;
}

void stopWorker(Worker& worker)
{
    if (worker.pid > 0) {
        int ignored = 0;
        waitpid(worker.pid, &ignored, 0);
    }
    worker.pid = -1;
}

// Why a worker ended before it sent its result.
std::string workerEnd(Worker& worker)
{
    close(worker.tasks);
    close(worker.results);
    worker.tasks = worker.results = -1;
    int status = 0;
    std::string why = "the analysis ended without a result";
    if (waitpid(worker.pid, &status, 0) == worker.pid && WIFSIGNALED(status))
        why += std::string(": ") + strsignal(WTERMSIG(status));
    worker.pid = -1;
    return why;
}

int analyseInWorkers(const Options& options, const std::vector<std::string>& movies, int jobs)
{
    // A reader of our output that goes away must not take a worker's write
    // down with a signal; the write fails and is told instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));
    std::size_t started = 0;
    for (Worker& worker : workers)
        if (startWorker(options, movies, worker, workers))
            ++started;
    if (started == 0) {
        complain("", std::string("cannot start the analysis: ") + std::strerror(errno));
        return kExitFailure;
    }

    std::vector<std::optional<Result>> results(movies.size());
    // Every worker starts alike: what one start said is told once.
    std::set<std::string> startsTold;
    std::size_t nextTask = 0;
    std::size_t nextOut = 0;
    int status = kExitDone;
    bool outputBroken = false;
    auto give = [&](Worker& worker) {
        if (worker.pid < 0 || nextTask >= movies.size())
            return;
        auto index = static_cast<std::uint32_t>(nextTask);
        if (writeAll(worker.tasks, &index, sizeof index))
            worker.busyWith = nextTask++;
    };
    auto release = [&] {
        while (nextOut < results.size() && results[nextOut]) {
            status = std::max(status, results[nextOut]->status);
            if (!releaseOutput(results[nextOut]->output)) {
                // Nobody reads on: the rest is not worth analysing.
                status = kExitFailure;
                outputBroken = true;
                return;
            }
            results[nextOut].reset();
            ++nextOut;
        }
    };
    for (Worker& worker : workers)
        give(worker);

    while (nextOut < movies.size() && !outputBroken) {
        std::vector<pollfd> waiting;
        std::vector<Worker*> owners;
        for (Worker& worker : workers) {
            if (worker.pid > 0 && worker.busyWith) {
                waiting.push_back({ worker.results, POLLIN, 0 });
                owners.push_back(&worker);
            }
        }
        if (waiting.empty()) {
            // Every worker has ended: the movies left are not analysed.
            for (std::size_t i = nextTask; i < movies.size(); ++i) {
                results[i] = Result {};
                results[i]->output.err = std::string(kProgram) + ": " + visibleControls(movies[i])
                    + ": not analysed: no worker is left\n";
            }
            nextTask = movies.size();
            release();
            break;
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            if (!(waiting[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Worker& worker = *owners[k];
            const std::size_t index = *worker.busyWith;
            worker.busyWith.reset();
            Result result;
            ResultHeader header {};
            bool whole = readAll(worker.results, &header, sizeof header) && header.index == index
                && header.outSize < (std::uint64_t { 1 } << 40) && header.errSize < (std::uint64_t { 1 } << 32);
            if (whole) {
                result.status = header.status;
                result.output.out.resize(static_cast<std::size_t>(header.outSize));
                result.output.err.resize(static_cast<std::size_t>(header.errSize));
                whole = readAll(worker.results, result.output.out.data(), result.output.out.size())
                    && readAll(worker.results, result.output.err.data(), result.output.err.size())
                    && header.startSize <= header.errSize;
                if (whole && header.startSize > 0) {
                    const auto startSize = static_cast<std::size_t>(header.startSize);
                    if (!startsTold.insert(result.output.err.substr(0, startSize)).second)
                        result.output.err.erase(0, startSize);
                }
            }
            if (!whole) {
                result = Result {};
                result.output.err = std::string(kProgram) + ": " + visibleControls(movies[index]) + ": "
                    + workerEnd(worker) + "\n";
            }
            results[index] = std::move(result);
            give(worker);
        }
        release();
    }
    // Every worker is told to stop before any is waited for.
    for (Worker& worker : workers) {
        if (worker.tasks >= 0)
            close(worker.tasks);
        if (worker.results >= 0)
            close(worker.results);
        worker.tasks = worker.results = -1;
    }
    for (Worker& worker : workers)
        stopWorker(worker);
    return status;
}

} // namespace

int analyseMovies(const Options& options, const std::vector<std::string>& movies)
{
    const int jobs = jobCount(options, movies.size());
    if (jobs <= 1)
        return analyseHere(options, movies);
    return analyseInWorkers(options, movies, jobs);
}
