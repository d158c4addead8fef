// Where both programs find the analysis plug-in: beside the program, as the
// build lays them out, or in the private folder an installation puts it in
// (PREFIX/lib/movie-analysis beside PREFIX/bin), so that an installed program
// runs from wherever it was installed (DESTDIR included) without settings.
#pragma once

#include <string>

std::string defaultPluginDir();
