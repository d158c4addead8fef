/*
 * Holds the one display as a pair: a cairo surface with the pixels, and a damage-noting backend
 * that draws on it. Both sit in a function-local static that current() fills at first use and
 * createScreen() replaces as a whole. Drawing goes through the second half, while reading pixels
 * and writing pictures go straight to the first. The watch state only decides what screenBackend()
 * hands out.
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
// display draw through, which notes what they change.
struct Screen {
    std::shared_ptr<CairoBackend> pixels;
    std::shared_ptr<DamageBackend> drawing;
};

Screen makeScreen(std::shared_ptr<CairoBackend> pixels)
{
    // Takes its share of the surface before the move below empties the parameter.
    auto drawing = std::make_shared<DamageBackend>(pixels);
    drawing->damageAll();
    return { std::move(pixels), std::move(drawing) };
}

Screen& current()
{
    static Screen instance;
    // The default screen is made only when something asks for it, and does not count as a new
    // generation.
    if (!instance.pixels)
        instance = makeScreen(std::make_shared<CairoBackend>(kDefaultScreenWidth, kDefaultScreenHeight));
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
    auto replacement = std::make_shared<CairoBackend>(width, height);
    // An empty surface means that it could not be made; the present screen is still untouched at
    // this point.
    if (replacement->bounds().empty())
        return false;
    current() = makeScreen(std::move(replacement));
    ++generation();
    return true;
}

DeviceRect screenBounds()
{
    return screen()->bounds();
}

unsigned screenGeneration()
{
    return generation();
}

cairo_surface_t* screenSurface()
{
    // Borrowed, with no reference added. What is painted on it directly bypasses the damage
    // backend, so takeScreenDamage() does not report it.
    return screen()->surface();
}

std::shared_ptr<GdiBackend> screenBackend()
{
    if (watch() == ScreenWatch::Unwatched)
        return std::make_shared<UnwatchedScreen>(screen()->bounds());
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
