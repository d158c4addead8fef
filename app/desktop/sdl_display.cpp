/*
 * Shows the platform's cairo screen in a borderless SDL window and converts between their
 * coordinates. Three units meet here: screen pixels, display pixels (scale_ to each screen pixel)
 * and the desktop's points (pixelsPerPoint_ display pixels to each). open() settles both factors,
 * so it comes before any conversion. After that, present() copies the damaged parts of the screen
 * through the image that screenImage() keeps, and followCursor() sets the matching system cursor.
 */
#include "app/desktop/sdl_display.h"

#include "platform/gdi/screen.h"
#include "platform/user/cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace desktop {

namespace {

constexpr int kMaxScale = 4;
constexpr float kStandardDpi = 96.0f;

int displayScale()
{
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) != 0 || dpi <= 0)
        return 1;
    // Rounds to the nearest whole scale: 120 dpi is 1.25 and gives 1, 144 dpi is 1.5 and gives 2.
    return std::clamp(static_cast<int>(std::lround(dpi / kStandardDpi)), 1, kMaxScale);
}

SDL_SystemCursor systemCursor(WORD id)
{
    switch (id) {
    case 32513:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514:
        return SDL_SYSTEM_CURSOR_WAIT;
    case 32515:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32640:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32642:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645:
        return SDL_SYSTEM_CURSOR_SIZENS;
    // An id without a case of its own shows the arrow.
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

} // namespace

// Has to run before SDL_Quit. Freeing image_ leaves the screen's pixels alone, as the image only
// borrows them from cairo.
SdlDisplay::~SdlDisplay()
{
    for (auto& [id, cursor] : cursors_)
        SDL_FreeCursor(cursor);
    if (image_)
        SDL_FreeSurface(image_);
    if (window_)
        SDL_DestroyWindow(window_);
}

namespace {

// The program's icon, drawn here: a data-rate graph, its columns under the
// average line, in a window.
void setProgramIcon(SDL_Window* window)
{
    constexpr int kSize = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    // RGBA32 names the order of the bytes in memory, so writing them one by one is right on either
    // byte order.
    auto put = [icon](int x, int y, Uint8 r, Uint8 g, Uint8 b) {
        auto* row = static_cast<Uint8*>(icon->pixels) + y * icon->pitch;
        Uint8* pixel = row + x * 4;
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
        pixel[3] = 255;
    };
    constexpr int kColumns[] = { 12, 18, 9, 22, 15, 20, 11, 17, 14, 19, 8, 16, 21, 13 };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            bool border = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
            bool caption = y >= 1 && y <= 5;
            if (border)
                put(x, y, 0, 0, 0);
            else if (caption)
                put(x, y, 0, 0, 128);
            else
                put(x, y, 255, 255, 255);
        }
    }
    // Fourteen columns, one pixel wide and two apart, stand at x = 3 to 29 with their feet at y =
    // 29. A height of 12 fills y = 18 to 29; the tallest, 22, ends at y = 8, below the caption.
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        int x = 3 + i * 2;
        for (int y = kSize - 3; y > kSize - 3 - kColumns[i]; --y)
            put(x, y, 0, 0, 160);
    }
    // The heights add up to 215, about 15 a column, which puts the line at y = 14. It is drawn
    // after the columns so that it crosses over them.
    for (int x = 2; x < kSize - 2; ++x)
        put(x, kSize - 3 - 15, 200, 0, 0);
    // SDL keeps its own copy of the icon, so the surface can be freed at once.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The frame's borders, as wide as it draws them, size the real window through
// the window manager, which draws none around it.
constexpr int kBorderPixels = 4;

// SDL calls this with the point in the window's points, so the border is converted too: at scale 2
// with one pixel to a point it is 8 points wide. Corners are decided with the top and bottom
// edges, before the plain sides. SDL_HITTEST_NORMAL leaves the click to arrive as an ordinary
// mouse event.
SDL_HitTestResult borderHit(SDL_Window* window, const SDL_Point* point, void* data)
{
    const auto* display = static_cast<const SdlDisplay*>(data);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int edge = std::max(1, display->toPoints(kBorderPixels));
    bool left = point->x < edge, right = point->x >= width - edge;
    bool top = point->y < edge, bottom = point->y >= height - edge;
    if (top)
        return left ? SDL_HITTEST_RESIZE_TOPLEFT : right ? SDL_HITTEST_RESIZE_TOPRIGHT : SDL_HITTEST_RESIZE_TOP;
    if (bottom)
        return left ? SDL_HITTEST_RESIZE_BOTTOMLEFT : right ? SDL_HITTEST_RESIZE_BOTTOMRIGHT : SDL_HITTEST_RESIZE_BOTTOM;
    return left ? SDL_HITTEST_RESIZE_LEFT : right ? SDL_HITTEST_RESIZE_RIGHT : SDL_HITTEST_NORMAL;
}

} // namespace

bool SdlDisplay::open(const std::string& title, int width, int height, int scale, std::string* error)
{
    // A scale of 0 means the display decides; a larger one given is capped at kMaxScale.
    scale_ = scale > 0 ? std::min(scale, kMaxScale) : displayScale();
    // The window's surface is written by the X server's own means (shared
    // memory); a GPU renderer behind it would copy the whole window each time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The frame draws its own caption and borders: a window manager's would
    // be a second title bar.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width * scale_,
                               height * scale_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_BORDERLESS);
    if (!window_) {
        *error = SDL_GetError();
        return false;
    }
    setProgramIcon(window_);
    // SDL keeps this pointer for borderHit, so the object must stay at its address as long as the
    // window lives.
    SDL_SetWindowHitTest(window_, borderHit, this);
    // Where the desktop counts in points larger than pixels, the window was
    // made that many times too large.
    int points = 0, pixels = 0, unused = 0;
    SDL_GetWindowSize(window_, &points, &unused);
    SDL_GetWindowSizeInPixels(window_, &pixels, &unused);
    // For example, 1024 wide at scale 2 asks for 2048 points; if that turns out to be 4096 pixels,
    // the factor is 2 and the window shrinks to 1024 points, which are the 2048 pixels wanted.
    pixelsPerPoint_ = points > 0 && pixels > points ? static_cast<double>(pixels) / points : 1.0;
    if (pixelsPerPoint_ > 1.0)
        SDL_SetWindowSize(window_, static_cast<int>(width * scale_ / pixelsPerPoint_),
                          static_cast<int>(height * scale_ / pixelsPerPoint_));
    return true;
}

// Drops a part of a screen pixel that does not fit: 1000 points at scale 3, one pixel to a point,
// give 333. The result is at least 1, so a screen can be made from it.
void SdlDisplay::screenSizeFor(int pointsWide, int pointsHigh, int* width, int* height) const
{
    *width = std::max(1, static_cast<int>(pointsWide * pixelsPerPoint_) / scale_);
    *height = std::max(1, static_cast<int>(pointsHigh * pixelsPerPoint_) / scale_);
}

// Takes screen pixels: the move is relative to the window's present place, the size is absolute.
void SdlDisplay::moveAndSize(int dx, int dy, int width, int height)
{
    int x = 0, y = 0, pointsWide = 0, pointsHigh = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &pointsWide, &pointsHigh);
    if (dx || dy)
        SDL_SetWindowPosition(window_, x + toPoints(dx), y + toPoints(dy));
    int wide = std::max(1, toPoints(width)), high = std::max(1, toPoints(height));
    if (wide != pointsWide || high != pointsHigh)
        SDL_SetWindowSize(window_, wide, high);
}

int SdlDisplay::toPoints(int pixels) const
{
    return static_cast<int>(std::lround(pixels * scale_ / pixelsPerPoint_));
}

POINT SdlDisplay::toScreen(int x, int y) const
{
    // Rounds down rather than toward zero, so a point just outside the left or top edge stays
    // outside: -1 at scale 2 gives -1, not 0. The clamp keeps the value within the 16 bits it is
    // cast to.
    auto convert = [this](int v) {
        return static_cast<std::int16_t>(std::clamp(static_cast<int>(std::floor(v * pixelsPerPoint_ / scale_)), -32768, 32767));
    };
    return POINT { convert(x), convert(y) };
}

// Wraps the screen's pixels without copying them, so later drawing shows through the same image. A
// new wrapper is made when the platform's surface is another one, as after a change of size, and
// the whole screen is then due to be shown.
SDL_Surface* SdlDisplay::screenImage()
{
    cairo_surface_t* surface = platform::screenSurface();
    if (image_ && imageOf_ == surface)
        return image_;
    if (image_)
        SDL_FreeSurface(image_);
    // cairo's RGB24 is a native-endian 32-bit word 0x00RRGGBB, which is SDL's
    // RGB888.
    image_ = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface),
                                                cairo_image_surface_get_width(surface),
                                                cairo_image_surface_get_height(surface), 32,
                                                cairo_image_surface_get_stride(surface), SDL_PIXELFORMAT_RGB888);
    imageOf_ = surface;
    showAll_ = true;
    return image_;
}

void SdlDisplay::present()
{
    std::vector<platform::DeviceRect> damage = platform::takeScreenDamage();
    SDL_Surface* image = screenImage();
    if (!image || !window_)
        return;
    // Comes after screenImage(), which may have just set the flag; one rectangle then stands for
    // all the damage.
    if (showAll_)
        damage.assign(1, platform::screenBounds());
    showAll_ = false;
    if (damage.empty())
        return;
    // Fetched for each present, since SDL makes the old surface invalid when the window changes
    // size.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target)
        return;
    // cairo must finish its pending drawing before the pixels are read behind its back.
    cairo_surface_flush(platform::screenSurface());
    // The window's surface is smaller than the screen from when the window is
    // made smaller until the screen follows; updates outside it are refused.
    const SDL_Rect surface { 0, 0, target->w, target->h };
    std::vector<SDL_Rect> shown;
    for (const platform::DeviceRect& part : damage) {
        SDL_Rect from { part.left, part.top, part.right - part.left, part.bottom - part.top };
        SDL_Rect to { from.x * scale_, from.y * scale_, from.w * scale_, from.h * scale_ };
        if (scale_ == 1)
            SDL_BlitSurface(image, &from, target, &to);
        else
            SDL_BlitScaled(image, &from, target, &to);
        // Worked out again because the blit overwrites `to` with the clipped rectangle.
        SDL_Rect scaled { from.x * scale_, from.y * scale_, from.w * scale_, from.h * scale_ };
        SDL_Rect inside {};
        if (SDL_IntersectRect(&scaled, &surface, &inside))
            shown.push_back(inside);
        // Counts screen pixels, before scaling and before clipping to the window.
        stats_.pixels += static_cast<std::uint64_t>(from.w) * static_cast<std::uint64_t>(from.h);
    }
    if (!shown.empty())
        SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
    ++stats_.presents;
}

void SdlDisplay::followCursor()
{
    int id = platform::cursorId(GetCursor());
    if (id == cursorShown_)
        return;
    cursorShown_ = id;
    SDL_SystemCursor kind = systemCursor(static_cast<WORD>(id));
    // Kept by SDL's kind, not by id, so ids that share the arrow share one cursor. A failed
    // creation leaves a null entry: the cursor shown before stays, and creation is tried again
    // when an id of that kind next comes up.
    SDL_Cursor*& cursor = cursors_[static_cast<int>(kind)];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(kind);
    if (cursor)
        SDL_SetCursor(cursor);
}

} // namespace desktop
