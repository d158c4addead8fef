// What one analysis window owns, and the host's record for that window.
#pragma once

#include "host/zelminfo.h"
#include "movie/movie_record.h"
#include "platform/types.h"

#include <cstdint>

// One per analysis window, in a relocatable host block: read it again through
// its handle after any host call that may move memory.
struct InstanceRecord {
    MovieRef movie;
    MovieRecord* movieRecord;
    HINSTANCE resourceModule; // kept for the host; the plug-in never reads it
    HGLOBAL textSegment;      // the text control's data segment, 0 when not allocated
    UINT menuHelpMessage;     // kept for the host; the plug-in never reads it
};

// Child ids of the analysis window.
inline constexpr int kDataRateButtonId = 50;
inline constexpr int kAnalysisTextId = 100;

inline InstanceRecord* InstanceOf(Handle instance)
{
    return reinterpret_cast<InstanceRecord*>(*instance);
}

// The analysis window's procedure and layout.
void LayoutAnalysisWindow(HWND window);
void PrintAnalysisText(HWND window);
// Saves the report held by the window's text control to a file the user picks.
void SaveAnalysis(HWND window);
// Replaces every '#' of a NUL-terminated string with a NUL, in place.
void FilterSeparatorsToNul(char* text);
