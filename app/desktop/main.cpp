// movie-analysis-desktop: the host application in a real desktop window. The
// host's frame window fills an SDL window; each movie named on the command
// line is analysed as the host's menu choice would, in its own analysis
// window inside the frame; dropped files are analysed the same way. Mouse and
// keyboard reach the platform as the real system's input; what the platform
// draws on its screen is shown as it changes. Closing the real window closes
// every analysis window through the plug-in, and then the frame. The frame's
// shortcuts: Ctrl+O, Ctrl+S, Ctrl+P, Ctrl+W and Ctrl+Q.
//
// Testing aids, not part of the program's interface: MA_LIVE_COUNTS as for
// the command line (app/live_counts.h); and when MA_DESKTOP_STATE names a
// file, the program writes the platform's window tree into it each time it
// has shown a change, for the display tests to follow; MA_POLL_DELAY_MS makes
// each look for waiting input from a loop that does not wait (the printing
// abort procedure's) first pause that long, so that such a loop lasts long
// enough for a display test to act while it runs.

#include "app/desktop/frame_session.h"
#include "app/desktop/sdl_display.h"
#include "app/desktop/x11_errors.h"
#include "app/live_counts.h"
#include "app/startup.h"
#include "host/application.h"
#include "host/zelminfo.h"
#include "platform/gdi/screen.h"
#include "platform/user/window.h"

#include <CLI/CLI.hpp>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "movie-analysis-desktop";
constexpr const char* kVersion = "0.1";
constexpr const char* kTitle = "Movie Analysis";
constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;

struct Options {
    std::vector<std::string> movies;
    std::string size = "1024x768";
    int width = 1024;
    int height = 768;
    int scale = 0;
    std::string pluginDir;
};

int run(const Options& options)
{
    desktop::tolerateWakeupRace();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        desktop::complain("", std::string("cannot open the display: ") + SDL_GetError());
        return kExitFailure;
    }
    int status = kExitDone;
    {
        desktop::SdlDisplay display;
        std::string error;
        if (!display.open(kTitle, options.width, options.height, options.scale, &error)) {
            desktop::complain("", "cannot open a window: " + error);
            SDL_Quit();
            return kExitFailure;
        }
        HostGlobals()->decimalSeparator = localeDecimalSeparator();
        // Window titles reach the X server as UTF-8 only under a UTF-8
        // character type; the numbers stay in the "C" locale.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        platform::createScreen(options.width, options.height);
        HWND frame = host::createFrameWindow(options.width, options.height);
        std::string pluginPath = (fs::path(options.pluginDir) / "analysis.zlx").string();
        std::optional<host::Plugin> plugin = host::loadPlugin(pluginPath, &error);
        if (!frame || !plugin) {
            desktop::complain(pluginPath, "cannot load the analysis plug-in: " + error);
            status = kExitFailure;
        } else {
            desktop::runFrame(display, *plugin, frame, options.movies);
        }
        if (plugin)
            host::unloadPlugin(*plugin);
        host::destroyFrameWindow();
    }
    SDL_Quit();
    return status;
}

int commandLine(int argc, char** argv)
{
    Options options;
    options.pluginDir = pluginFolder();
    CLI::App app { "Show the analysis of AVI movies in a desktop window.", kProgram };
    app.add_option("MOVIE", options.movies, "movies to analyse, each in its own window");
    app.add_option("--size", options.size, "the screen inside the window, WxH (default 1024x768)")
        ->check([](const std::string& value) {
            int w = 0, h = 0;
            char x = 0, rest = 0;
            bool ok = std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X')
                && w >= 200 && h >= 150 && w <= 8000 && h <= 8000;
            return ok ? std::string() : std::string("must be WxH, from 200x150 to 8000x8000");
        });
    app.add_option("--scale", options.scale, "display pixels per screen pixel, 1 to 4 (default: from the display)")
        ->check(CLI::Range(1, 4));
    app.add_option("--plugin-dir", options.pluginDir, "load analysis.zlx from DIR (default: this program's folder, else ../lib/movie-analysis beside it)");
    app.set_version_flag("--version", std::string(kProgram) + " " + kVersion);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitDone : kExitFailure;
    }
    char x = 0;
    std::sscanf(options.size.c_str(), "%d%c%d", &options.width, &x, &options.height);
    return run(options);
}

} // namespace

int main(int argc, char** argv)
{
    noteLiveCounts("start");
    int status = commandLine(argc, argv);
    noteLiveCounts("end");
    return status;
}
