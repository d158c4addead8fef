// The desktop program's way from a person's input to the picture in its
// window: a click on "Data Rate..." of an analysis of 10^6 index entries until
// the graph dialog is shown, and a click on the report's scroll bar until the
// next page is shown. Each iteration times the input, the messages it makes,
// the painting and the copy into the window's surface (SDL's dummy video
// driver, so no display is needed); the counter `shownPixels` says how much of
// the 1024 x 768 screen (786,432 pixels) was copied, which must stay well below
// the whole screen when a small part changed.

#include "app/desktop/sdl_display.h"
#include "host/application.h"
#include "platform/gdi/screen.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_input.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kDataRateButtonId = 50;
constexpr int kAnalysisTextId = 100;
constexpr int kDoneButtonId = 1;

void pump()
{
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

POINT centreOnScreen(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return POINT { static_cast<std::int16_t>((r.left + r.right) / 2), static_cast<std::int16_t>((r.top + r.bottom) / 2) };
}

void click(POINT at)
{
    platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Press, at);
    platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Release, at);
}

// One desktop with one analysis window, made on first use and kept for every
// benchmark of the run.
struct Session {
    desktop::SdlDisplay display;
    std::optional<host::Plugin> plugin;
    HWND window = 0;
    fs::path movie;
    std::string error;

    Session()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || !display.open("bench", kScreenWidth, kScreenHeight, 1, &error)) {
            error = "no SDL window: " + error;
            return;
        }
        movie = fs::temp_directory_path() / "desktop_bench_movie.avi";
        std::string make = (fs::path(MA_BIN_DIR) / "make_big_movie").string() + " " + movie.string() + " 1000000";
        if (std::system(make.c_str()) != 0) {
            error = "make_big_movie failed";
            return;
        }
        platform::createScreen(kScreenWidth, kScreenHeight);
        host::createFrameWindow(kScreenWidth, kScreenHeight);
        plugin = host::loadPlugin((fs::path(MA_BIN_DIR) / "analysis.zlx").string(), &error);
        if (!plugin || host::newPluginWindow(*plugin, movie.c_str(), 0, &window) != 0) {
            error = "no analysis window: " + error;
            return;
        }
        pump();
        present();
    }
    ~Session()
    {
        if (window)
            host::closePluginWindow(window);
        pump();
        if (plugin)
            host::unloadPlugin(*plugin);
        host::destroyFrameWindow();
        std::error_code ignored;
        fs::remove(movie, ignored);
        SDL_Quit();
    }

    void present()
    {
        platform::paintAll();
        display.present();
    }
};

Session& session()
{
    static Session instance;
    return instance;
}

void BM_ClickDataRateUntilTheGraphShows(benchmark::State& state)
{
    Session& s = session();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    HWND button = GetDlgItem(s.window, kDataRateButtonId);
    std::uint64_t pixels = 0;
    for (auto _ : state) {
        std::uint64_t before = s.display.stats().pixels;
        Clock::time_point start = Clock::now();
        Clock::duration shown {};
        // The dialog's loop waits for input once it is up and drawn: that is
        // when the person sees it. "Done" ends it, untimed.
        auto previous = platform::setInputSource([&] {
            s.present();
            shown = Clock::now() - start;
            return platform::postClick(GetDlgItem(GetActiveWindow(), kDoneButtonId));
        });
        click(centreOnScreen(button));
        pump();
        platform::setInputSource(previous);
        state.SetIterationTime(std::chrono::duration<double>(shown).count());
        pixels += s.display.stats().pixels - before;
        s.present(); // what closing the dialog uncovered, untimed
    }
    state.counters["shownPixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClickDataRateUntilTheGraphShows)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollTheReportOnePage(benchmark::State& state)
{
    Session& s = session();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // A short window, so that the report is longer than its text control.
    SetWindowPos(s.window, 0, 0, 0, 400, 160, SWP_NOMOVE | SWP_NOZORDER);
    s.present();
    HWND text = GetDlgItem(s.window, kAnalysisTextId);
    RECT r {};
    GetWindowRect(text, &r);
    // The track just above the bottom arrow: a page down.
    POINT pageDown { static_cast<std::int16_t>(r.right - 8), static_cast<std::int16_t>(r.bottom - 24) };
    std::uint64_t pixels = 0;
    for (auto _ : state) {
        std::uint64_t before = s.display.stats().pixels;
        Clock::time_point start = Clock::now();
        click(pageDown);
        pump();
        s.present();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        pixels += s.display.stats().pixels - before;
        SendMessage(text, WM_VSCROLL, SB_TOP, 0);
        s.present();
    }
    state.counters["shownPixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollTheReportOnePage)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
