// Saving the report held by an analysis window's text control.
#pragma once

#include "platform/types.h"

// Saves the report held by the window's text control to a file the user picks.
void SaveAnalysis(HWND window);
// Replaces every '#' of a NUL-terminated string with a NUL, in place.
void FilterSeparatorsToNul(char* text);
