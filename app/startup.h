// What both front ends, the command line and the desktop program, do alike as
// they start and while they run the host's windows.
#pragma once

#include <string>

// The decimal point of the user's locale, '.' when it is not one character.
// The C library is left in the "C" locale, which the program's own number
// formatting relies on.
char localeDecimalSeparator();

// Where the plug-in module is looked for unless the user says otherwise: the
// folder the running program is in, as the build lays them out, else
// ../lib/movie-analysis beside it, where an installation puts the plug-in
// (dist/CMakeLists.txt), so that an installed program runs from wherever it
// was put, DESTDIR included; "." when the program's folder cannot be found.
std::string pluginFolder();

// Dispatches every message waiting in the queue, then returns. A quit message
// is dropped: there is no loop here for it to end.
void pumpMessages();
