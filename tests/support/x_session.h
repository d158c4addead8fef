// The desktop program under a real X server, for the display tests: an Xvfb
// of the test's own, the program running on it with its testing aids
// (MA_DESKTOP_STATE, MA_LIVE_COUNTS), real input sent with xdotool, and
// pictures of its window taken with ImageMagick's import.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xsession {

namespace fs = std::filesystem;

// Why the display tests cannot run here (no Xvfb, xdotool or import, or an
// X server that does not start); empty when they can.
std::string whyNoDisplay();

// An Xvfb on a display number of its own, ended with the object.
class XServer {
public:
    // Nothing, with the reason in `why`, when it does not start.
    static std::unique_ptr<XServer> start(int width, int height, std::string* why);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

private:
    XServer() = default;
    pid_t pid_ = -1;
    std::string display_;
};

struct ToolRun {
    int status = -1;
    std::string out;
};
// Runs a tool on the display to its end (killed after `timeout`).
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& display,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The text of an X selection ("clipboard", "primary"), read with xclip, once
// `wanted` holds for it, or as it last was after `timeout`. What a program
// puts there arrives only when it has handled the keys, and a reader waits on
// the owner's answer: on a loaded machine either can take seconds.
std::string selectionOnce(const std::string& display, const std::string& selection,
                          const std::function<bool(const std::string&)>& wanted,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A rectangle of the screen as the window tree gives it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};

// The rectangle of the first window in the tree whose line holds `key` (its
// class and title, say `Button "&Done"`).
std::optional<ScreenRect> windowRect(const std::string& tree, const std::string& key);

// The desktop program on an X server.
class Desktop {
public:
    // `environment` holds extra NAME=value settings for the program;
    // `program` is the built one when empty.
    Desktop(const XServer& server, const fs::path& scratch, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {}, const fs::path& program = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The program's window tree as it last wrote it.
    std::string state() const;
    // Waits until the tree satisfies `ready`; false when it did not in time.
    bool waitFor(const std::function<bool(const std::string&)>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool waitForText(const std::string& text) { return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }); }
    bool waitForNoText(const std::string& text) { return waitFor([&](const std::string& s) { return s.find(text) == std::string::npos; }); }

    // The X window that shows the frame; 0 until it is mapped.
    unsigned long window();
    // Input through xdotool, at points of the platform's screen (the window
    // shows each as --scale x --scale pixels). pointAt moves the pointer and
    // waits until the program has seen it there.
    bool pointAt(int x, int y);
    bool click(int x, int y);
    bool doubleClick(int x, int y);
    // Wheel notches at a point, positive away from the user.
    bool wheel(int x, int y, int notches);
    bool drag(int fromX, int fromY, int toX, int toY);
    // Keys through xdotool (its names: "Escape", "space", "ctrl+w"), typed
    // with the pointer inside the window, which has the keyboard then.
    bool key(const std::string& keys);
    // Types the text as key presses through xdotool.
    bool type(const std::string& text);
    // Resizes the program's window as a window manager would.
    bool resize(int width, int height);
    // Writes a picture of the program's window.
    bool screenshot(const fs::path& png);
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    bool requestClose();
    // Waits for the program to end; its exit status, -1 when it did not end.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The live counts it wrote as it started and as it ended.
    std::string countsAtStart() const;
    std::string countsAtEnd() const;
    std::string errors() const;

private:
    std::string display_;
    fs::path statePath_;
    fs::path countsPath_;
    fs::path errorPath_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    int scale_ = 1;
};

// Counts pixels that differ between two PNG files of the same size; -1 when
// either cannot be read or the sizes differ.
long differingPixels(const fs::path& a, const fs::path& b);

} // namespace xsession
