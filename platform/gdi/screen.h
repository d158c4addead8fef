// The display: one cairo image surface the size of the desktop. Every visible
// window's client area lies on it, and the device contexts of windows draw
// into it, each clipped to its part.
#pragma once

#include "platform/gdi/backend.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace platform {

inline constexpr int kDefaultScreenWidth = 640;
inline constexpr int kDefaultScreenHeight = 480;
inline constexpr int kMaxScreenSide = 32767;

// Replaces the display with a new black surface of that size; until the first
// call the display is kDefaultScreenWidth x kDefaultScreenHeight. Windows keep
// their places; the window manager repaints them after InvalidateRect(0, ...).
// False, and nothing changes, for a side below 1 or above kMaxScreenSide.
bool createScreen(int width, int height);

DeviceRect screenBounds();
// Counts the screens made, so that the window manager notices a new one.
unsigned screenGeneration();
cairo_surface_t* screenSurface();
// What device contexts of the display draw through.
std::shared_ptr<GdiBackend> screenBackend();
// What of the screen was drawn on since the last call, as rectangles (which
// may overlap); none when nothing was. A new screen counts as drawn all over.
// A front end that shows the screen copies only these parts.
std::vector<DeviceRect> takeScreenDamage();
// CLR_INVALID outside the screen.
COLORREF screenPixel(int x, int y);
// For front ends and for looking at a failed test. False, with errno saying
// why, when the file cannot be written; an old file then stands.
bool writeScreenPng(const char* path);

// Whether anything will look at the display. A front end that never shows it
// (the command line without a screenshot) says Unwatched before windows are
// made: device contexts of the display made from then on draw nothing, and
// their pixels read as CLR_INVALID. The default is Watched.
enum class ScreenWatch { Watched, Unwatched };
void setScreenWatch(ScreenWatch watch);

} // namespace platform
