// The platform's screen shown in a real desktop window through SDL2: the
// window's surface receives, scaled by a whole factor for HiDPI displays, only
// the part of the screen that was drawn on since it was last shown.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

#include <SDL.h>
#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>

namespace desktop {

struct PresentStats {
    std::uint64_t presents = 0; // updates of the real window
    std::uint64_t pixels = 0; // screen pixels copied to it, before scaling
};

class SdlDisplay {
public:
    SdlDisplay() = default;
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // Opens a window of width x height screen pixels, each shown as scale x
    // scale pixels of the display; scale 0 takes it from the display's
    // resolution. False with the reason in `error`.
    bool open(const std::string& title, int width, int height, int scale, std::string* error);

    // Copies what changed on the screen to the window, or all of it after
    // showAllNext.
    void present();
    void showAllNext() { showAll_ = true; }
    // The screen size that the window's size in points makes now.
    void screenSizeFor(int pointsWide, int pointsHigh, int* width, int* height) const;
    // A pointer position in the window's points as a screen point.
    POINT toScreen(int x, int y) const;
    // A length in screen pixels as the window's points.
    int toPoints(int pixels) const;
    // Moves the real window by (dx, dy) screen pixels and sizes it to show
    // width x height of them; the screen follows its new size.
    void moveAndSize(int dx, int dy, int width, int height);
    // Shows the system cursor that matches the platform's cursor now.
    void followCursor();

    int scale() const { return scale_; }
    SDL_Window* window() const { return window_; }
    const PresentStats& stats() const { return stats_; }

private:
    SDL_Surface* screenImage();

    SDL_Window* window_ = nullptr;
    int scale_ = 1;
    double pixelsPerPoint_ = 1.0;
    bool showAll_ = true;
    SDL_Surface* image_ = nullptr; // over the cairo surface's pixels
    cairo_surface_t* imageOf_ = nullptr;
    std::map<int, SDL_Cursor*> cursors_;
    int cursorShown_ = -1;
    PresentStats stats_;
};

} // namespace desktop
