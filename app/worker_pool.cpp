#include "app/worker_pool.h"

#include "app/analysis_session.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Enough that a worker always has its next movie when it ends one, few enough
// that the last movies are still shared out evenly.
constexpr std::size_t kMoviesAhead = 8;

struct ResultHeader {
    std::uint32_t movie;
    std::int32_t status;
    std::uint64_t outSize;
    std::uint64_t errSize;
    std::uint64_t startSize; // bytes at the front of err that the worker's start said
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

// One result as one write: the header, then standard output, then standard error.
bool sendResult(int fd, std::uint32_t movie, int status, const MovieOutput& output, std::uint64_t startSize)
{
    const ResultHeader header { movie, status, output.out.size(), output.err.size(), startSize };
    std::string message(reinterpret_cast<const char*>(&header), sizeof header);
    message += output.out;
    message += output.err;
    return writeAll(fd, message.data(), message.size());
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
        std::uint32_t movie = 0;
        while (readAll(tasks, &movie, sizeof movie) && movie < movies.size()) {
            MovieOutput output;
            holdOutput(&output);
            const int status = session.ready() ? session.analyse(movies[movie], movie) : kExitFailure;
            // What the start had to say comes with the first movie.
            const std::uint64_t startSize = startup.err.size();
            output.err = startup.err + output.err;
            startup.err.clear();
            holdOutput(nullptr);
            if (!sendResult(results, movie, status, output, startSize)) {
                exitStatus = 1;
                break;
            }
        }
    }
    _exit(exitStatus);
}

std::string notAnalysed(const std::string& movie, const std::string& why)
{
    return std::string(kProgram) + ": " + visibleControls(movie) + ": " + why + "\n";
}

} // namespace

WorkerPool::WorkerPool(const Options& options, const std::vector<std::string>& movies, int jobs)
    : options_(options)
    , movies_(movies)
    , workers_(static_cast<std::size_t>(std::max(jobs, 0)))
{
    // A reader of our output that goes away must not take a worker's write
    // down with a signal; the write fails and is told instead.
    std::signal(SIGPIPE, SIG_IGN);
    for (Worker& worker : workers_)
        if (start(worker))
            ++started_;
    for (Worker& worker : workers_)
        handOut(worker);
}

WorkerPool::~WorkerPool()
{
    // Every worker is told to stop before any is waited for.
    for (Worker& worker : workers_) {
        if (worker.tasks >= 0)
            close(worker.tasks);
        if (worker.results >= 0)
            close(worker.results);
        worker.tasks = worker.results = -1;
    }
    for (Worker& worker : workers_) {
        int ignored = 0;
        if (worker.pid > 0)
            waitpid(worker.pid, &ignored, 0);
        worker.pid = -1;
    }
}

// The new worker must not hold the pipes of those started before open, or
// they would never see the end of their work.
bool WorkerPool::start(Worker& worker)
{
    int tasks[2];
    int results[2];
    if (pipe(tasks) != 0) {
        startError_ = errno;
        return false;
    }
    if (pipe(results) != 0) {
        startError_ = errno;
        close(tasks[0]);
        close(tasks[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        startError_ = errno;
        for (int fd : { tasks[0], tasks[1], results[0], results[1] })
            close(fd);
        return false;
    }
    if (pid == 0) {
        // Ends with this process, even when it is killed; it may have gone
        // before the request was made.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(tasks[1]);
        close(results[0]);
        for (const Worker& other : workers_) {
            if (other.pid > 0) {
                close(other.tasks);
                close(other.results);
            }
        }
        runWorker(options_, movies_, tasks[0], results[1]);
    }
    close(tasks[0]);
    close(results[1]);
    worker.pid = pid;
    worker.tasks = tasks[1];
    worker.results = results[0];
    return true;
}

// The next movie to hand out, if any: one a lost worker held first.
std::optional<std::size_t> WorkerPool::nextToHand()
{
    if (!returned_.empty()) {
        const std::size_t movie = returned_.front();
        returned_.pop_front();
        return movie;
    }
    if (nextMovie_ < movies_.size())
        return nextMovie_++;
    return std::nullopt;
}

// Tops the worker's movies up once half of them are done, all in one write.
void WorkerPool::handOut(Worker& worker)
{
    if (worker.pid <= 0 || worker.held.size() > kMoviesAhead / 2)
        return;
    std::uint32_t numbers[kMoviesAhead];
    std::size_t count = 0;
    while (worker.held.size() + count < kMoviesAhead) {
        const std::optional<std::size_t> movie = nextToHand();
        if (!movie)
            break;
        numbers[count++] = static_cast<std::uint32_t>(*movie);
    }
    if (count > 0 && !writeAll(worker.tasks, numbers, count * sizeof numbers[0])) {
        // The worker is gone; the movies go to the others.
        returned_.insert(returned_.begin(), numbers, numbers + count);
        return;
    }
    worker.held.insert(worker.held.end(), numbers, numbers + count);
}

// Reads the result of the first movie the worker holds; false when the worker
// sent none, or not that one.
bool WorkerPool::receive(Worker& worker, WorkerResult& result)
{
    ResultHeader header {};
    if (!readAll(worker.results, &header, sizeof header) || header.movie != worker.held.front()
        || header.outSize >= (std::uint64_t { 1 } << 40) || header.errSize >= (std::uint64_t { 1 } << 32)
        || header.startSize > header.errSize)
        return false;
    result.movie = header.movie;
    result.status = header.status;
    // Both streams in one read: most results are a few kilobytes.
    const auto outSize = static_cast<std::size_t>(header.outSize);
    result.output.out.resize(outSize + static_cast<std::size_t>(header.errSize));
    if (!readAll(worker.results, result.output.out.data(), result.output.out.size()))
        return false;
    result.output.err.assign(result.output.out, outSize);
    result.output.out.resize(outSize);
    if (header.startSize > 0) {
        std::string start = result.output.err.substr(0, static_cast<std::size_t>(header.startSize));
        if (std::find(startsTold_.begin(), startsTold_.end(), start) != startsTold_.end())
            result.output.err.erase(0, start.size());
        else
            startsTold_.push_back(std::move(start));
    }
    worker.held.pop_front();
    return true;
}

// A worker that ended without a result: the movie it was analysing says why,
// and those it held besides go to the other workers.
void WorkerPool::lose(Worker& worker, std::vector<WorkerResult>& results)
{
    close(worker.tasks);
    close(worker.results);
    worker.tasks = worker.results = -1;
    int status = 0;
    std::string why = "the analysis ended without a result";
    if (waitpid(worker.pid, &status, 0) == worker.pid && WIFSIGNALED(status))
        why += std::string(": ") + strsignal(WTERMSIG(status));
    worker.pid = -1;
    if (!worker.held.empty()) {
        const std::size_t movie = worker.held.front();
        results.push_back({ movie, kExitFailure, { {}, notAnalysed(movies_[movie], why) } });
        returned_.insert(returned_.end(), worker.held.begin() + 1, worker.held.end());
    }
    worker.held.clear();
    for (Worker& other : workers_)
        handOut(other);
}

std::vector<WorkerResult> WorkerPool::collect()
{
    std::vector<WorkerResult> results;
    while (results.empty()) {
        std::vector<pollfd> waiting;
        std::vector<Worker*> owners;
        for (Worker& worker : workers_) {
            if (worker.pid > 0 && !worker.held.empty()) {
                waiting.push_back({ worker.results, POLLIN, 0 });
                owners.push_back(&worker);
            }
        }
        if (waiting.empty()) {
            // Every worker has ended: the movies left are not analysed.
            while (const std::optional<std::size_t> movie = nextToHand())
                results.push_back({ *movie, kExitFailure, { {}, notAnalysed(movies_[*movie], "not analysed: no worker is left") } });
            return results;
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            for (Worker* worker : owners)
                lose(*worker, results);
            continue;
        }
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            if (!(waiting[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Worker& worker = *owners[k];
            WorkerResult result;
            if (receive(worker, result))
                results.push_back(std::move(result));
            else
                lose(worker, results);
            handOut(worker);
        }
    }
    return results;
}
