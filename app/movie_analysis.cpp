// movie-analysis: the command-line front end. It runs the host application
// without a screen of its own: loads the analysis plug-in, asks it for an
// analysis of each movie as the user's menu choice would, and prints the
// report the analysis window holds, or the movie's facts as JSON. Saving goes
// through the plug-in's save command, with the save dialog answered from the
// command line. The live counts (app/live_counts.h) are taken before the
// plug-in is loaded or any window exists, and again after everything has been
// given back.

#include "app/batch.h"
#include "app/cli_options.h"
#include "app/csv_output.h"
#include "app/live_counts.h"
#include "app/messages.h"
#include "app/movie_list.h"
#include "app/output_targets.h"
#include "platform/kernel/atomic_file.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace {

// The options that write one file, or standard output, for one movie.
std::string oneMovieOption(const Options& options)
{
    if (!options.saveTo.empty())
        return "--save";
    if (!options.seriesTo.empty())
        return "--series";
    if (!options.framesTo.empty())
        return "--frames";
    if (!options.capture.graphPath.empty())
        return "--graph";
    if (!options.capture.screenshotPath.empty())
        return "--screenshot";
    if (!options.capture.printPath.empty())
        return "--print-graph";
    if (!options.printReportTo.empty())
        return "--print-report";
    return {};
}

// Every file the options ask for, as the writers will name them ("-" is
// standard output, no file).
std::vector<OutputTarget> outputTargets(const Options& options)
{
    // The save dialog's file buffer holds 260 bytes with the terminator.
    constexpr std::size_t kMaxSavePath = 259;
    std::vector<OutputTarget> targets;
    if (!options.saveTo.empty() && options.saveTo != "-")
        targets.push_back({ "--save", saveDialogName(options.saveTo), "cannot save", false, kMaxSavePath });
    if (!options.seriesTo.empty() && options.seriesTo != "-")
        targets.push_back({ "--series", options.seriesTo, "cannot write the series", false, 0 });
    if (!options.framesTo.empty() && options.framesTo != "-")
        targets.push_back({ "--frames", options.framesTo, "cannot write the frames", false, 0 });
    if (!options.printReportTo.empty())
        targets.push_back({ "--print-report", options.printReportTo, "cannot print", true, 0 });
    if (!options.capture.printPath.empty())
        targets.push_back({ "--print-graph", options.capture.printPath, "cannot print", true, 0 });
    if (!options.capture.graphPath.empty())
        targets.push_back({ "--graph", options.capture.graphPath, "cannot write the graph", true, 0 });
    if (!options.capture.screenshotPath.empty())
        targets.push_back({ "--screenshot", options.capture.screenshotPath, "cannot write the screenshot", true, 0 });
    return targets;
}

// Refuses, before any work, every requested file that could not be written.
bool outputsCanBeWritten(const Options& options)
{
    std::vector<OutputRefusal> refusals
        = planOutputs(outputTargets(options), options.force ? ReplaceExisting::Yes : ReplaceExisting::No);
    for (const OutputRefusal& refusal : refusals)
        complain(refusal.path, refusal.message);
    return refusals.empty();
}

int commandLine(int argc, char** argv)
{
    Options options;
    if (int status = parseCommandLine(argc, argv, options); status >= 0)
        return status;
    // Without --force an existing file is kept, also one that appears while
    // ours is being written.
    platform::setExistingTargets(options.force ? platform::ExistingTarget::Replace : platform::ExistingTarget::Keep);
    if (options.movies.empty()) {
        if (!outputsCanBeWritten(options))
            return kExitFailure;
        if (options.csv && !writeOut(csvHeader()))
            return kExitFailure;
        return analyseMovies(options, { "" }); // asked for on the terminal
    }

    MovieList list = listMovies(options.movies, options.recursive,
                                options.allFiles ? FolderFiles::All : FolderFiles::MoviesOnly);
    if (list.movies.size() > 1) {
        if (std::string option = oneMovieOption(options); !option.empty()) {
            complain("", option + " takes one movie; " + std::to_string(list.movies.size()) + " were given");
            printTryHelp();
            return kExitFailure;
        }
    }
    if (list.movies.empty())
        return std::max(list.status, kExitNoMovie);
    if (!outputsCanBeWritten(options))
        return kExitFailure;
    options.severalMovies = list.movies.size() > 1;
    if (options.csv && !writeOut(csvHeader()))
        return kExitFailure;
    return std::max(list.status, analyseMovies(options, list.movies));
}

} // namespace

int main(int argc, char** argv)
{
    noteLiveCounts("start");
    int status = kExitFailure;
    // Nothing below throws on purpose; whatever a library throws ends the run
    // with a message, not an abort.
    try {
        status = commandLine(argc, argv);
    } catch (const std::exception& e) {
        complain("", e.what());
    } catch (...) {
        complain("", "an unexpected error ended the run");
    }
    noteLiveCounts("end");
    return status;
}
