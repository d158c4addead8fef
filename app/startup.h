// What both front ends, the command line and the desktop program, do alike as
// they start and while they run the host's windows.
#pragma once

#include <string>

// The decimal point of the user's locale, '.' when it is not one character.
// The C library is left in the "C" locale, which the program's own number
// formatting relies on.
char localeDecimalSeparator();

// The folder the running program is in, "." when it cannot be found: where
// the plug-in module is looked for unless the user says otherwise.
std::string programFolder();

// Dispatches every message waiting in the queue, then returns. A quit message
// is dropped: there is no loop here for it to end.
void pumpMessages();
