// movie-analysis: the command-line front end. It runs the host application
// without a screen of its own: loads the analysis plug-in, asks it for an
// analysis of each movie as the user's menu choice would, and prints the
// report the analysis window holds, or the movie's facts as JSON. Saving goes
// through the plug-in's save command, with the save dialog answered from the
// command line.
//
// A testing aid, not part of the program's interface: when the environment
// variable MA_LIVE_COUNTS names a file, the program writes into it one line of
// every count of live objects that the host and the platform keep, taken as it
// starts, before the plug-in is loaded or any window exists ("start ..."), and
// one taken as it returns, after everything has been given back ("end ...").
// The end-to-end tests check that the two lines are the same.

#include "app/batch.h"
#include "app/cli_options.h"
#include "app/messages.h"
#include "app/movie_list.h"
#include "host/testing.h"
#include "platform/live_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The options that write one file, or standard output, for one movie.
std::string OneMovieOption(const Options& options)
{
    if (!options.saveTo.empty())
        return "--save";
    if (!options.seriesTo.empty())
        return "--series";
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

int commandLine(int argc, char** argv)
{
    Options options;
    if (int status = ParseCommandLine(argc, argv, options); status >= 0)
        return status;
    if (options.movies.empty())
        return AnalyseMovies(options, { "" }); // asked for on the terminal

    MovieList list = ListMovies(options.movies, options.recursive);
    if (list.movies.size() > 1) {
        if (std::string option = OneMovieOption(options); !option.empty()) {
            Complain("", option + " takes one movie; " + std::to_string(list.movies.size()) + " were given");
            PrintTryHelp();
            return kExitFailure;
        }
    }
    if (list.movies.empty())
        return std::max(list.status, kExitNoMovie);
    return std::max(list.status, AnalyseMovies(options, list.movies));
}

// Appends a line of the live counts, `when` first, to MA_LIVE_COUNTS's file;
// the start line begins the file anew.
void noteLiveCounts(const char* when)
{
    const char* path = std::getenv("MA_LIVE_COUNTS");
    if (!path || !*path)
        return;
    std::string line = std::string(when) + " " + host::testing::toString(host::testing::liveCounts()) + " "
        + platform::toString(platform::liveObjects()) + "\n";
    if (std::FILE* file = std::fopen(path, std::strcmp(when, "start") == 0 ? "w" : "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

} // namespace

int main(int argc, char** argv)
{
    noteLiveCounts("start");
    int status = commandLine(argc, argv);
    noteLiveCounts("end");
    return status;
}
