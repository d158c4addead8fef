#include "app/batch.h"

#include "app/analysis_session.h"
#include "app/messages.h"
#include "app/worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// A job for every core this process may run on but one: this process reads,
// orders and writes every result, and with a worker on each core it waits
// for a turn (10,000 small movies on 15 cores: 90 ms with 15 workers, 80 ms
// with 14). With two cores or fewer both work.
int jobCount(const Options& options, std::size_t movies)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    long cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                     : sysconf(_SC_NPROCESSORS_ONLN);
    const long workers = cores > 2 ? cores - 1 : cores;
    std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs)
                                        : static_cast<std::size_t>(workers > 0 ? workers : 1);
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

// Results come in as workers finish them and go out in the movies' order.
class OrderedRelease {
public:
    explicit OrderedRelease(std::size_t movies)
        : waiting_(movies)
    {
    }
    // Keeps the result and writes every result whose turn has come. False
    // once standard output has failed: nobody reads on.
    bool take(WorkerResult result)
    {
        waiting_[result.movie] = std::move(result);
        while (next_ < waiting_.size() && waiting_[next_]) {
            status_ = std::max(status_, waiting_[next_]->status);
            if (!releaseOutput(waiting_[next_]->output, Flush::Later)) {
                status_ = kExitFailure;
                return false;
            }
            waiting_[next_].reset();
            ++next_;
        }
        return true;
    }
    // Writes what the last calls of take left in standard output's buffer.
    bool flush()
    {
        if (flushOut())
            return true;
        status_ = kExitFailure;
        return false;
    }
    bool done() const { return next_ == waiting_.size(); }
    int status() const { return status_; }

private:
    std::vector<std::optional<WorkerResult>> waiting_;
    std::size_t next_ = 0;
    int status_ = kExitDone;
};

// std::nullopt when no worker could be started at all.
std::optional<int> analyseInWorkers(const Options& options, const std::vector<std::string>& movies, int jobs)
{
    WorkerPool pool(options, movies, jobs);
    if (pool.started() == 0) {
        complain("", std::string("cannot start worker processes (") + std::strerror(pool.startError())
                     + "); the movies are analysed one after another");
        return std::nullopt;
    }
    OrderedRelease release(movies.size());
    while (!release.done()) {
        std::vector<WorkerResult> results = pool.collect();
        if (results.empty())
            break;
        for (WorkerResult& result : results)
            if (!release.take(std::move(result)))
                return release.status();
        if (!release.flush())
            return release.status();
    }
    return release.status();
}

} // namespace

int analyseMovies(const Options& options, const std::vector<std::string>& movies)
{
    const int jobs = jobCount(options, movies.size());
    if (jobs > 1)
        if (std::optional<int> status = analyseInWorkers(options, movies, jobs))
            return *status;
    return analyseHere(options, movies);
}
