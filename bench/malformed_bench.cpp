// Every hostile movie of tests/support/malformed_movies.h run through the
// movie-analysis program as a shell would run it: wall time per run, the
// program's start, the plug-in's load and the report included. Goal: each
// case under one second. The movies are written once into a scratch folder
// before the first benchmark; a run that ends differently from its case's
// expectation is reported as an error, not timed.

#include "tests/support/cli_runner.h"
#include "tests/support/malformed_movies.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void RunMalformedMovie(benchmark::State& state, const malformed::MalformedCase* c, const std::string& movie,
                       const cli::ScratchDir* scratch)
{
    for (auto _ : state) {
        cli::CliRun run = cli::runCli({ movie }, *scratch);
        if (run.signal != 0 || run.status != c->status) {
            std::string why = run.signal != 0 ? "ended by signal " + std::to_string(run.signal)
                                              : "exit status " + std::to_string(run.status);
            state.SkipWithError((why + ": " + run.firstErrorLine()).c_str());
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    cli::ScratchDir scratch;
    for (const malformed::MalformedCase& c : malformed::malformedCases()) {
        std::string movie = scratch / (std::string(c.name) + ".avi");
        c.write(movie);
        benchmark::RegisterBenchmark(c.name, RunMalformedMovie, &c, movie, &scratch)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
