// Analysing many movies in one call. The host and the platform serve one task
// on one thread, so movies are analysed side by side in worker processes
// (app/worker_pool.h), each with a host, a platform and the plug-in of its
// own; this process writes each movie's exit status, standard output and
// standard error in the movies' order, as one job would. Where no worker can
// be started, the movies are analysed here, one after another, after one
// warning.
#pragma once

#include "app/cli_options.h"

#include <string>
#include <vector>

// Analyses every movie (one "" to ask for one) and returns the highest exit
// status met.
int analyseMovies(const Options& options, const std::vector<std::string>& movies);
