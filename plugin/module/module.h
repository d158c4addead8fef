// The library module: its instance handle and its load and unload hooks.
#pragma once

#include "platform/types.h"

// The library's own instance handle, set once when the library is loaded. Every
// lookup of the library's resources goes through it.
extern HINSTANCE moduleInstance;

extern "C" {

// Called by the system when the library is loaded; returns 1.
int LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
// Called by the system when the library is unloaded; returns 1.
int WEP(int exitType);

} // extern "C"
