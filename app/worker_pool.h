// Worker processes that analyse movies for this one. Each worker is forked
// before this process has a host, a platform or a plug-in of its own, makes a
// session of its own and analyses the movies whose numbers it reads from its
// task pipe, sending each one's exit status and held output back on its result
// pipe. A worker ends with this process (the kernel sends it SIGTERM when its
// parent goes), and when its task pipe closes.
//
// Workers are handed a few movies ahead, so that none waits for this process
// between two small movies. In what order the results are released is the
// caller's business (app/batch.cpp).
#pragma once

#include "app/cli_options.h"
#include "app/messages.h"

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct WorkerResult {
    std::size_t movie = 0; // its place in the list of movies
    int status = 0;
    MovieOutput output;
};

class WorkerPool {
public:
    // Starts up to `jobs` workers for `movies`, which must outlive the pool;
    // started() says how many could be.
    WorkerPool(const Options& options, const std::vector<std::string>& movies, int jobs);
    // Tells every worker to stop, then waits for them.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::size_t started() const { return started_; }
    // Why the last worker that could not be started could not; 0 when all were.
    int startError() const { return startError_; }

    // Waits until some worker has sent results and returns them (handing out
    // further movies meanwhile). A worker that ended without a result gives
    // one that says so for the movie it was analysing; the others it held go
    // to the workers left. When no worker is left, every movie not analysed
    // gets a result that says so. Empty once every movie has its result.
    std::vector<WorkerResult> collect();

private:
    struct Worker {
        pid_t pid = -1;
        int tasks = -1; // movie numbers go out here
        int results = -1; // and results come back here
        std::deque<std::size_t> held; // handed out, in the order handed
    };

    bool start(Worker& worker);
    std::optional<std::size_t> nextToHand();
    void handOut(Worker& worker);
    bool receive(Worker& worker, WorkerResult& result);
    void lose(Worker& worker, std::vector<WorkerResult>& results);

    const Options& options_;
    const std::vector<std::string>& movies_;
    std::vector<Worker> workers_;
    std::size_t started_ = 0;
    int startError_ = 0;
    std::size_t nextMovie_ = 0; // the first never handed out
    std::deque<std::size_t> returned_; // held by a worker that ended, to hand out again
    // Every worker starts alike: what one start said is told once.
    std::vector<std::string> startsTold_;
};
