// Analysing many movies in one call. The host and the platform serve one task
// on one thread, so movies are analysed side by side in worker processes, each
// with a host, a platform and the plug-in of its own, started before any of
// them exists in this process. A worker gets one movie at a time over a pipe
// and sends back the movie's exit status, standard output and standard error;
// this process writes them in the movies' order, as one job would.
#pragma once

#include "app/cli_options.h"

#include <string>
#include <vector>

// Analyses every movie (one "" to ask for one) and returns the highest exit
// status met.
int analyseMovies(const Options& options, const std::vector<std::string>& movies);
