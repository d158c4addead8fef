#include "platform/gdi/screen.h"

#include "platform/gdi/cairo_backend.h"
#include "platform/gdi/damage_backend.h"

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
    auto drawing = std::make_shared<DamageBackend>(pixels);
    drawing->damageAll();
    return { std::move(pixels), std::move(drawing) };
}

Screen& current()
{
    static Screen instance;
    if (!instance.pixels)
        instance = makeScreen(std::make_shared<CairoBackend>(kDefaultScreenWidth, kDefaultScreenHeight));
    return instance;
}

std::shared_ptr<CairoBackend>& screen()
{
    return current().pixels;
}

} // namespace

bool createScreen(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxScreenSide || height > kMaxScreenSide)
        return false;
    auto replacement = std::make_shared<CairoBackend>(width, height);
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
    return screen()->surface();
}

std::shared_ptr<GdiBackend> screenBackend()
{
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
    return path && cairo_surface_write_to_png(screen()->surface(), path) == CAIRO_STATUS_SUCCESS;
}

} // namespace platform
