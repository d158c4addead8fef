/*
 * Holds the one display and hands out what device contexts draw through. createScreen settles the
 * size; the pixels and the damage-noting backend around them are made as a pair, at once when the
 * display is watched, otherwise by current() when something first asks for them. Size queries go
 * through sized() and so never make pixels. The watch state is read at each createScreen and
 * screenBackend call, so a change of it leaves backends already handed out as they are and belongs
 * before contexts are made.
 */
#include "platform/gdi/screen.h"

#include "platform/gdi/cairo_backend.h"
#include "platform/gdi/damage_backend.h"
#include "platform/gdi/surface.h"

namespace platform {

namespace {

unsigned& generation()
{
    static unsigned count = 0;
    return count;
}

// The surface with its pixels, and the backend that device contexts of the
// display draw through, which notes what they change. While nobody watches,
// only the size is kept: the pixels are made when something asks for them.
struct Screen {
    int width = kDefaultScreenWidth;
    int height = kDefaultScreenHeight;
    std::shared_ptr<CairoBackend> pixels;
    std::shared_ptr<DamageBackend> drawing;
};

void makePixels(Screen& screen, std::shared_ptr<CairoBackend> pixels)
{
    // The pointer is copied here and moved only at the end, so both members share one backend:
    // what contexts draw through `drawing` is what screenPixel and writeScreenPng read.
    screen.drawing = std::make_shared<DamageBackend>(pixels);
    screen.drawing->damageAll();
    screen.pixels = std::move(pixels);
}

Screen& sized()
{
    static Screen instance;
    return instance;
}

Screen& current()
{
    Screen& instance = sized();
    if (!instance.pixels)
        makePixels(instance, std::make_shared<CairoBackend>(instance.width, instance.height));
    return instance;
}

std::shared_ptr<CairoBackend>& screen()
{
    return current().pixels;
}

// The display's stand-in when nobody looks: the same bounds, and no drawing.
class UnwatchedScreen final : public GdiBackend {
public:
    explicit UnwatchedScreen(DeviceRect bounds)
        : bounds_(bounds)
    {
    }
    DeviceRect bounds() const override { return bounds_; }
    void fill(const FillOp&, const DeviceRect&) override { }
    void frame(const FrameOp&, const DeviceRect&) override { }
    void line(const LineOp&, const DeviceRect&) override { }
    void text(const TextOp&, const DeviceRect&) override { }
    void pixel(const PixelOp&, const DeviceRect&) override { }
    COLORREF getPixel(DevicePoint) const override { return CLR_INVALID; }
    Drawing drawing() const override { return Drawing::Discarded; }

private:
    DeviceRect bounds_;
};

ScreenWatch& watch()
{
    static ScreenWatch current = ScreenWatch::Watched;
    return current;
}

} // namespace

void setScreenWatch(ScreenWatch state)
{
    watch() = state;
}

bool createScreen(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxScreenSide || height > kMaxScreenSide)
        return false;
    Screen& instance = sized();
    if (watch() == ScreenWatch::Unwatched) {
        // The null pointers let go of any earlier pixels; current() makes a surface of the new
        // size if one is wanted after all.
        instance = Screen { width, height, nullptr, nullptr };
        ++generation();
        return true;
    }
    auto replacement = std::make_shared<CairoBackend>(width, height);
    // Tested before the instance is touched: a replacement with empty bounds leaves the old size,
    // pixels and generation standing.
    if (replacement->bounds().empty())
        return false;
    instance.width = width;
    instance.height = height;
    makePixels(instance, std::move(replacement));
    ++generation();
    return true;
}

DeviceRect screenBounds()
{
    const Screen& instance = sized();
    return { 0, 0, instance.width, instance.height };
}

unsigned screenGeneration()
{
    return generation();
}

cairo_surface_t* screenSurface()
{
    return screen()->surface();
}

std::shared_ptr<GdiBackend> screenBackend()
{
    if (watch() == ScreenWatch::Unwatched)
        return std::make_shared<UnwatchedScreen>(screenBounds());
    return current().drawing;
}

std::vector<DeviceRect> takeScreenDamage()
{
    return current().drawing->takeDamage();
}

COLORREF screenPixel(int x, int y)
{
    return screen()->getPixel({ x, y });
}

bool writeScreenPng(const char* path)
{
    return writeSurfacePng(screen()->surface(), path) == 0;
}

} // namespace platform
