// The command line's options: what they hold once parsed and checked.
#pragma once

#include "app/graph_capture.h"
#include "host/settings.h"

#include <string>
#include <vector>

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitNoMovie = 2;
inline constexpr int kExitDamaged = 3;

inline constexpr const char* kProgram = "movie-analysis";
inline constexpr const char* kVersion = "0.1";

struct Options {
    std::vector<std::string> movies; // as given: files and folders
    std::string saveTo; // "-" for standard output
    bool force = false;
    std::string decimalSeparator;
    host::MovieSettings settings;
    std::string pluginDir;
    GraphCapture capture;
    std::string graphSize;
    std::string printReportTo;
    std::string paper;
    bool landscape = false;
    int printerDpi = 300;
    int printerBands = 4;
    bool json = false;
    bool check = false; // the findings of a check instead of the report
    std::string seriesTo; // .csv or .json, or "-" for CSV on standard output
    std::string framesTo; // .csv or .json, or "-" for CSV on standard output
    bool csv = false; // one CSV row a movie instead of the report
    bool stats = false; // the statistics after the report
    double statsWindow = 1.0; // seconds of --window
    bool allFiles = false; // a folder's files that are no movies are listed too
    bool severalMovies = false; // set once the movies are listed: a header before each report
    bool quiet = false;
    bool recursive = false;
    int jobs = 0; // 0: one per core but one
};

// Parses and checks the command line. Returns -1 when the program should go on
// with `options`, else the exit status (help and version printed, or an error
// told on standard error).
int parseCommandLine(int argc, char** argv, Options& options);

// The usage line and pointer to --help, after a complaint.
void printTryHelp();
