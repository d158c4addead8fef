// Several analysis windows in the desktop program: where new ones open, which
// one holds the keyboard, and that a window brought to the top by any means
// shows exactly what a full repaint of the screen shows.

#include "tests/support/avi_writer.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/x_session.h"
#include "tests/support/xdnd_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using xsession::Desktop;
using xsession::windowRect;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
const std::string kData = MA_TEST_DATA_DIR;
// Two movies of different figures, and a third.
const std::string kFirst = kData + "/sample.avi";
const std::string kSecond = kData + "/rgb24.avi";
const std::string kThird = kData + "/mpeg4_mp3.avi";
const std::string kFirstWindow = "ZLAnalyze \"Analysis of sample.avi\"";
const std::string kSecondWindow = "ZLAnalyze \"Analysis of rgb24.avi\"";
const std::string kThirdWindow = "ZLAnalyze \"Analysis of mpeg4_mp3.avi\"";

// The line of the tree under the frame's: its top child.
std::string firstFrameChild(const std::string& state)
{
    std::size_t frame = state.find("HostFrame");
    std::size_t line = state.find('\n', frame);
    if (frame == std::string::npos || line == std::string::npos)
        return "";
    std::size_t end = state.find('\n', line + 1);
    return state.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
}

// The report of the movie holds the focus: its line ends with it.
bool reportHasFocus(const std::string& state, const std::string& movie)
{
    std::size_t edit = state.find("Edit \"Movie: " + movie + "\"");
    if (edit == std::string::npos)
        return false;
    std::size_t end = state.find('\n', edit);
    return state.substr(edit, end - edit).ends_with(" focus");
}

class DesktopWindowsTest : public xsession::DesktopFixture {
protected:
    DesktopWindowsTest()
        : DesktopFixture(kScreenWidth + 60, kScreenHeight + 60)
    {
    }

    Desktop& start(const std::vector<std::string>& movies)
    {
        std::vector<std::string> arguments { "--size", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                                             "--scale", "1" };
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        return launch(arguments);
    }

    // The screen as it is now against the same screen repainted whole: the
    // real window made larger and given its size back repaints everything.
    // A picture of the window once two in a row are the same.
    bool settledScreenshot(Desktop& desktop, const std::string& name)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!desktop.screenshot(scratch_ / name) || !desktop.screenshot(scratch_ / "again.png"))
                return false;
            if (xsession::differingPixels(scratch_ / name, scratch_ / "again.png") == 0)
                return true;
        }
        return false;
    }

    long differencesFromAFullRepaint(Desktop& desktop)
    {
        if (!settledScreenshot(desktop, "shown.png"))
            return -1;
        const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
        if (!desktop.resize(kScreenWidth + 40, kScreenHeight + 40)
            || !desktop.waitForText("screen " + std::to_string(kScreenWidth + 40) + "x")
            || !desktop.resize(kScreenWidth, kScreenHeight) || !desktop.waitForText("screen " + size + " ")
            || !settledScreenshot(desktop, "repainted.png"))
            return -1;
        return xsession::differingPixels(scratch_ / "shown.png", scratch_ / "repainted.png");
    }
};

TEST_F(DesktopWindowsTest, NewWindowsCascadeAndTheNewestIsOnTopWithTheKeyboard)
{
    Desktop& desktop = start({ kFirst, kSecond, kThird });
    ASSERT_TRUE(desktop.waitForText(kThirdWindow)) << desktop.errors();
    std::string state = desktop.state();
    auto first = windowRect(state, kFirstWindow);
    auto second = windowRect(state, kSecondWindow);
    auto third = windowRect(state, kThirdWindow);
    ASSERT_TRUE(first && second && third) << state;
    // Each a caption's height (20 pixels) right of and below the one before.
    EXPECT_EQ(second->left, first->left + 20);
    EXPECT_EQ(second->top, first->top + 20);
    EXPECT_EQ(third->left, second->left + 20);
    EXPECT_EQ(third->top, second->top + 20);
    EXPECT_EQ(third->width(), first->width());
    EXPECT_NE(firstFrameChild(state).find(kThirdWindow), std::string::npos) << state;
    EXPECT_TRUE(reportHasFocus(state, "mpeg4_mp3.avi")) << state;
    closeAndCheck(desktop);
}

// The ways a person brings the lower of two overlapping windows to the top.
struct RaiseCase {
    const char* name;
    std::function<bool(Desktop&, const xsession::ScreenRect& lower)> raise;
};

void PrintTo(const RaiseCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopRaiseTest : public DesktopWindowsTest, public ::testing::WithParamInterface<RaiseCase> { };

TEST_P(DesktopRaiseTest, TheRaisedWindowShowsWhatAFullRepaintShows)
{
    Desktop& desktop = start({ kFirst, kSecond });
    ASSERT_TRUE(desktop.waitForText(kSecondWindow)) << desktop.errors();
    ASSERT_NE(firstFrameChild(desktop.state()).find(kSecondWindow), std::string::npos) << desktop.state();
    auto lower = windowRect(desktop.state(), kFirstWindow);
    ASSERT_TRUE(lower);
    ASSERT_TRUE(GetParam().raise(desktop, *lower));
    ASSERT_TRUE(desktop.waitFor([](const std::string& state) {
        return firstFrameChild(state).find(kFirstWindow) != std::string::npos && reportHasFocus(state, "sample.avi");
    })) << desktop.state();
    EXPECT_EQ(differencesFromAFullRepaint(desktop), 0);
    // The real window's title names the movie now in front.
    auto title = xsession::runTool({ "xdotool", "getwindowname", std::to_string(desktop.window()) }, server_->display());
    EXPECT_EQ(title.out, "Movie Analysis \u2013 sample.avi\n");
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopRaiseTest,
    ::testing::Values(
        RaiseCase { "WindowMenu", [](Desktop& d, const xsession::ScreenRect&) { return d.key("alt+w") && d.key("1"); } },
        // The strip of its caption and of its report that the upper window
        // leaves uncovered (it lies 20 pixels right and below).
        RaiseCase { "CaptionClick",
            [](Desktop& d, const xsession::ScreenRect& lower) { return d.click(lower.centreX(), lower.top + 10); } },
        RaiseCase { "ClickInside",
            [](Desktop& d, const xsession::ScreenRect& lower) { return d.click(lower.left + 10, lower.centreY()); } },
        RaiseCase { "ClosingTheWindowAbove", [](Desktop& d, const xsession::ScreenRect&) { return d.key("ctrl+w"); } }),
    [](const ::testing::TestParamInfo<RaiseCase>& param) { return std::string(param.param.name); });

// The ways a file reaches the desktop; a text file is told in a message box
// with the reason the command line gives, and no window opens.
enum class Way { CommandLine, OpenDialog, PluginEntry, Drop };

struct NotAMovieCase {
    const char* name;
    Way way;
};

void PrintTo(const NotAMovieCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopNotAMovieTest : public DesktopWindowsTest, public ::testing::WithParamInterface<NotAMovieCase> { };

TEST_P(DesktopNotAMovieTest, AFileThatIsNoMovieIsToldOnScreen)
{
    const std::filesystem::path notes = scratch_ / "notes.txt";
    std::ofstream(notes) << "shopping list\n";
    const Way way = GetParam().way;
    Desktop& desktop = start(way == Way::CommandLine ? std::vector<std::string> { notes.string() }
                                                     : std::vector<std::string> {});
    ASSERT_TRUE(desktop.waitForText("HostFrame")) << desktop.errors();
    ASSERT_TRUE(desktop.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    switch (way) {
    case Way::CommandLine:
        break;
    case Way::OpenDialog:
    case Way::PluginEntry:
        ASSERT_TRUE(way == Way::OpenDialog ? desktop.key("ctrl+o") : desktop.key("alt+f") && desktop.key("a"));
        ASSERT_TRUE(desktop.waitForText("#32770 \"")) << desktop.state();
        ASSERT_TRUE(desktop.type(notes.string()));
        ASSERT_TRUE(desktop.key("Return"));
        break;
    case Way::Drop:
        ASSERT_EQ(xsession::dropFiles(server_->display(), desktop.window(), { notes }), "");
        break;
    }
    ASSERT_TRUE(desktop.waitForText("Static \"notes.txt is not an AVI movie the analysis can read.")) << desktop.state();
    EXPECT_NE(desktop.errors().find("notes.txt: not an AVI movie the analysis can read: Not an AVI movie"),
        std::string::npos)
        << desktop.errors();
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForNoText("is not an AVI movie")) << desktop.state();
    EXPECT_EQ(desktop.state().find("ZLAnalyze"), std::string::npos) << desktop.state();
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopNotAMovieTest,
    ::testing::Values(NotAMovieCase { "CommandLine", Way::CommandLine }, NotAMovieCase { "OpenDialog", Way::OpenDialog },
        NotAMovieCase { "PluginEntry", Way::PluginEntry }, NotAMovieCase { "Drop", Way::Drop }),
    [](const ::testing::TestParamInfo<NotAMovieCase>& param) { return std::string(param.param.name); });

// A movie without an index has the report's longest line; the report wraps
// it at its right edge instead of cutting it off.
TEST_F(DesktopWindowsTest, TheReportWrapsItsLongLines)
{
    avi::MoviePlan plan = avi::normalMovie(10);
    plan.withIndex = false;
    avi::Bytes bytes = avi::serialize(avi::buildMovie(plan));
    const std::filesystem::path movie = scratch_ / "no-index.avi";
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        static_cast<std::streamsize>(bytes.size()));
    Desktop& desktop = start({ movie.string() });
    ASSERT_TRUE(desktop.waitForText("ZLAnalyze \"Analysis of no-index.avi\"")) << desktop.errors();
    auto report = windowRect(desktop.state(), "Edit \"Movie: no-index.avi\"");
    ASSERT_TRUE(report);
    ASSERT_TRUE(desktop.screenshot(scratch_ / "report.png"));
    // The columns right of the report's text, up to its scroll bar, show no
    // text on any row: nothing runs into its right edge.
    const int scrollBar = 17;
    int left = report->right - scrollBar - 3;
    std::string crop = std::to_string(2) + "x" + std::to_string(report->height()) + "+" + std::to_string(left) + "+"
        + std::to_string(report->top);
    auto colours = xsession::runTool({ "convert", scratch_ / "report.png", "-crop", crop, "-unique-colors",
                                       "txt:-" },
        server_->display());
    ASSERT_EQ(colours.status, 0);
    // A header line and the background's colour alone.
    EXPECT_EQ(std::count(colours.out.begin(), colours.out.end(), '\n'), 2) << colours.out;
    closeAndCheck(desktop);
}

// Without the mouse: Tab reaches "Data Rate..." from the report, Enter and
// Space press it, and after printing from the graph dialog and closing it the
// keyboard is back on a control each time.
TEST_F(DesktopWindowsTest, TheKeyboardAloneReachesDataRateAndComesBack)
{
    const std::string button = "Button \"Data Rate...\"";
    const std::string graph = "#32770 \"Data Rate Graph for sample.avi\"";
    auto focused = [](const std::string& key) {
        return [key](const std::string& state) {
            std::size_t line = state.find(key);
            return line != std::string::npos && state.substr(line, state.find('\n', line) - line).ends_with(" focus");
        };
    };
    Desktop& desktop = start({ kFirst });
    ASSERT_TRUE(desktop.waitForText(kFirstWindow)) << desktop.errors();
    ASSERT_TRUE(desktop.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    ASSERT_TRUE(reportHasFocus(desktop.state(), "sample.avi")) << desktop.state();
    ASSERT_TRUE(desktop.key("Tab"));
    ASSERT_TRUE(desktop.waitFor(focused(button))) << desktop.state();
    ASSERT_TRUE(desktop.key("shift+Tab"));
    ASSERT_TRUE(desktop.waitFor([](const std::string& s) { return reportHasFocus(s, "sample.avi"); })) << desktop.state();
    ASSERT_TRUE(desktop.key("Tab"));
    ASSERT_TRUE(desktop.waitFor(focused(button))) << desktop.state();
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForText(graph)) << desktop.state();

    ASSERT_TRUE(desktop.key("p"));
    ASSERT_TRUE(desktop.waitForText("#32770 \"Print\" ")) << desktop.state();
    std::string pdf = scratch_ / "graph.pdf";
    ASSERT_TRUE(desktop.type(pdf));
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& s) {
        return std::filesystem::exists(pdf) && s.find("\"Printing\"") == std::string::npos && focused("Button \"&Print...\"")(s);
    })) << desktop.state();

    ASSERT_TRUE(desktop.key("Escape"));
    ASSERT_TRUE(desktop.waitForNoText(graph)) << desktop.state();
    ASSERT_TRUE(desktop.waitFor(focused(button))) << desktop.state();
    ASSERT_TRUE(desktop.key("space"));
    ASSERT_TRUE(desktop.waitForText(graph)) << desktop.state();
    ASSERT_TRUE(desktop.key("Escape"));
    ASSERT_TRUE(desktop.waitForNoText(graph)) << desktop.state();
    closeAndCheck(desktop);
}

// The analysis window's caption: a double click maximises it inside the
// frame and another gives its place back; its minimise box makes it an icon
// at the bottom of the frame, the other window takes the keyboard, and a
// double click on the icon brings it back on top with the keyboard.
TEST_F(DesktopWindowsTest, AnAnalysisWindowMaximisesAndMinimisesInsideTheFrame)
{
    Desktop& desktop = start({ kFirst, kSecond });
    ASSERT_TRUE(desktop.waitForText(kSecondWindow)) << desktop.errors();
    auto normal = windowRect(desktop.state(), kSecondWindow);
    auto frame = windowRect(desktop.state(), "HostFrame");
    ASSERT_TRUE(normal && frame);
    ASSERT_TRUE(desktop.doubleClick(normal->centreX(), normal->top + 10));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        auto now = windowRect(state, kSecondWindow);
        // Its frame lies just outside the frame's client area.
        return now && now->left == frame->left && now->right == frame->right && now->bottom == frame->bottom;
    })) << desktop.state();
    auto maximised = windowRect(desktop.state(), kSecondWindow);
    ASSERT_TRUE(desktop.doubleClick(maximised->centreX(), maximised->top + 10));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        auto now = windowRect(state, kSecondWindow);
        return now && now->left == normal->left && now->top == normal->top && now->bottom == normal->bottom;
    })) << desktop.state();

    // The minimise box is the second box from the right of the caption.
    ASSERT_TRUE(desktop.click(normal->right - 4 - 18 - 10, normal->top + 10));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        auto now = windowRect(state, kSecondWindow);
        return now && now->width() == 32 && now->height() == 32 && reportHasFocus(state, "sample.avi");
    })) << desktop.state();
    auto icon = windowRect(desktop.state(), kSecondWindow);
    EXPECT_EQ(icon->bottom, frame->bottom - 4) << desktop.state();
    ASSERT_TRUE(desktop.doubleClick(icon->centreX(), icon->centreY()));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        auto now = windowRect(state, kSecondWindow);
        return now && now->width() == normal->width() && reportHasFocus(state, "rgb24.avi")
            && firstFrameChild(state).find(kSecondWindow) != std::string::npos;
    })) << desktop.state();
    closeAndCheck(desktop);
}

// The real window's place and size as the X server gives them.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

void PrintTo(const WindowGeometry& g, std::ostream* os)
{
    *os << g.x << "," << g.y << " " << g.width << "x" << g.height;
}

std::optional<WindowGeometry> realGeometry(Desktop& desktop, const std::string& display)
{
    auto run = xsession::runTool({ "xdotool", "getwindowgeometry", std::to_string(desktop.window()) }, display);
    WindowGeometry g;
    std::size_t position = run.out.find("Position: ");
    std::size_t geometry = run.out.find("Geometry: ");
    if (run.status != 0 || position == std::string::npos || geometry == std::string::npos
        || std::sscanf(run.out.c_str() + position, "Position: %d,%d", &g.x, &g.y) != 2
        || std::sscanf(run.out.c_str() + geometry, "Geometry: %dx%d", &g.width, &g.height) != 2)
        return std::nullopt;
    return g;
}

// The frame's system menu moves and sizes the real window by keys, 8 pixels a
// press; Escape gives back where it was.
struct TrackCase {
    const char* name;
    const char* item; // the system menu's key
    std::vector<std::string> keys;
    WindowGeometry change;
};

void PrintTo(const TrackCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopTrackTest : public DesktopWindowsTest, public ::testing::WithParamInterface<TrackCase> { };

TEST_P(DesktopTrackTest, TheFramesSystemMenuMovesAndSizesTheRealWindow)
{
    Desktop& desktop = start({ kFirst });
    ASSERT_TRUE(desktop.waitForText(kFirstWindow)) << desktop.errors();
    auto before = realGeometry(desktop, server_->display());
    ASSERT_TRUE(before);
    // The system-menu box at the left of the frame's caption.
    ASSERT_TRUE(desktop.click(12, 13));
    ASSERT_TRUE(desktop.waitForText("PopupMenu \"System\"")) << desktop.state();
    ASSERT_TRUE(desktop.key(GetParam().item));
    ASSERT_TRUE(desktop.waitForNoText("PopupMenu")) << desktop.state();
    for (const std::string& key : GetParam().keys)
        ASSERT_TRUE(desktop.key(key));
    const WindowGeometry& change = GetParam().change;
    WindowGeometry expected { before->x + change.x, before->y + change.y, before->width + change.width,
                              before->height + change.height };
    std::optional<WindowGeometry> after;
    for (int attempt = 0; attempt < 50 && after != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = realGeometry(desktop, server_->display());
    }
    EXPECT_EQ(after, expected);
    // The screen follows the window's size, the frame fills it at its corner.
    const std::string size = std::to_string(expected.width) + "x" + std::to_string(expected.height);
    ASSERT_TRUE(desktop.waitForText("screen " + size + " ")) << desktop.state();
    auto frame = windowRect(desktop.state(), "HostFrame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->left, 0);
    EXPECT_EQ(frame->top, 0);
    EXPECT_EQ(frame->width(), expected.width);
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopTrackTest,
    ::testing::Values(TrackCase { "Move", "m", { "Right", "Right", "Down", "Return" }, { 16, 8, 0, 0 } },
                      TrackCase { "Size", "s", { "Left", "Up", "Up", "Return" }, { 0, 0, -8, -16 } },
                      // Larger than the screen was, inside the display.
                      TrackCase { "SizeLarger", "s", { "Right", "Right", "Down", "Down", "Down", "Return" }, { 0, 0, 16, 24 } },
                      TrackCase { "MoveGivenBack", "m", { "Right", "Down", "Escape" }, { 0, 0, 0, 0 } }),
    [](const ::testing::TestParamInfo<TrackCase>& way) { return std::string(way.param.name); });

// A drag of the frame's caption moves the real window with the pointer; the
// frame stays at the window's corner.
TEST_F(DesktopWindowsTest, ADragOfTheFramesCaptionMovesTheRealWindow)
{
    Desktop& desktop = start({ kFirst });
    ASSERT_TRUE(desktop.waitForText(kFirstWindow)) << desktop.errors();
    auto before = realGeometry(desktop, server_->display());
    ASSERT_TRUE(before);
    ASSERT_TRUE(desktop.pointAt(300, 12));
    auto at = [&](int dx, int dy) {
        return std::vector<std::string> { std::to_string(before->x + 300 + dx), std::to_string(before->y + 12 + dy) };
    };
    std::vector<std::string> drag { "xdotool", "mousedown", "1" };
    for (auto [dx, dy] : { std::pair { 10, 5 }, std::pair { 25, 15 }, std::pair { 40, 24 }, std::pair { 50, 30 } }) {
        drag.push_back("mousemove");
        auto point = at(dx, dy);
        drag.insert(drag.end(), point.begin(), point.end());
        drag.push_back("sleep");
        drag.push_back("0.1");
    }
    drag.insert(drag.end(), { "mouseup", "1" });
    ASSERT_EQ(xsession::runTool(drag, server_->display()).status, 0);
    WindowGeometry expected { before->x + 50, before->y + 30, before->width, before->height };
    std::optional<WindowGeometry> after;
    for (int attempt = 0; attempt < 50 && after != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = realGeometry(desktop, server_->display());
    }
    EXPECT_EQ(after, expected) << desktop.errors();
    auto frame = windowRect(desktop.state(), "HostFrame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->left, 0);
    EXPECT_EQ(frame->top, 0);
    closeAndCheck(desktop);
}

// Saving: the dialog proposes the movie's name in the movie's folder; a file
// that cannot be written is told with the system's reason, and the next
// dialog does not start in the folder that failed.
TEST_F(DesktopWindowsTest, ASaveThatFailsSaysWhyAndItsFolderIsNotOfferedAgain)
{
    const std::filesystem::path movie = scratch_ / "clip.avi";
    std::filesystem::copy_file(kFirst, movie);
    Desktop& desktop = start({ movie.string() });
    ASSERT_TRUE(desktop.waitForText("ZLAnalyze \"Analysis of clip.avi\"")) << desktop.errors();
    ASSERT_TRUE(desktop.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    ASSERT_TRUE(desktop.key("ctrl+s"));
    ASSERT_TRUE(desktop.waitForText("#32770 \"Save Analysis\"")) << desktop.state();
    EXPECT_NE(desktop.state().find("Edit \"clip.txt\""), std::string::npos) << desktop.state();
    EXPECT_NE(desktop.state().find("Static \"" + movie.parent_path().string() + "\""), std::string::npos)
        << desktop.state();
    // No file can be made in /proc.
    ASSERT_TRUE(desktop.type("/proc/report.txt"));
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForText("Static \"/proc/report.txt\"")) << desktop.state();
    const std::string told = "/proc/report.txt: Error saving file. ";
    std::size_t at = desktop.errors().find(told);
    ASSERT_NE(at, std::string::npos) << desktop.errors();
    EXPECT_NE(desktop.errors()[at + told.size()], '\n') << "a reason follows: " << desktop.errors();
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForNoText("Static \"/proc/report.txt\"")) << desktop.state();
    ASSERT_TRUE(desktop.key("ctrl+o"));
    ASSERT_TRUE(desktop.waitForText("#32770 \"Open Movie\"")) << desktop.state();
    EXPECT_EQ(desktop.state().find("Static \"/proc\""), std::string::npos) << desktop.state();
    ASSERT_TRUE(desktop.key("Escape"));
    ASSERT_TRUE(desktop.waitForNoText("#32770 \"Open Movie\"")) << desktop.state();
    closeAndCheck(desktop);
}

// The next session remembers: the folder of the last file chosen is where the
// open dialog starts, and the File menu lists the movies opened last.
TEST_F(DesktopWindowsTest, TheNextSessionRemembersTheFolderAndTheRecentMovies)
{
    {
        Desktop& first = start({});
        ASSERT_TRUE(first.waitForText("HostFrame")) << first.errors();
        ASSERT_TRUE(first.pointAt(kScreenWidth - 20, kScreenHeight - 20));
        ASSERT_TRUE(first.key("ctrl+o"));
        ASSERT_TRUE(first.waitForText("#32770 \"Open Movie\"")) << first.state();
        ASSERT_TRUE(first.type(kSecond));
        ASSERT_TRUE(first.key("Return"));
        ASSERT_TRUE(first.waitForText(kSecondWindow)) << first.state();
        closeAndCheck(first);
    }
    Desktop& second = start({});
    ASSERT_TRUE(second.waitForText("HostFrame")) << second.errors();
    ASSERT_TRUE(second.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    // The program may take the keyboard only after the first key has gone
    // by: Alt+F again until the menu opens.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(second.key("alt+f"));
        opened = second.waitFor([](const std::string& s) { return s.find("PopupMenu \"&File\"") != std::string::npos; },
            std::chrono::seconds(2));
    }
    ASSERT_TRUE(opened) << second.state();
    ASSERT_TRUE(second.key("1"));
    ASSERT_TRUE(second.waitForText(kSecondWindow)) << second.state();
    ASSERT_TRUE(second.key("ctrl+o"));
    ASSERT_TRUE(second.waitForText("#32770 \"Open Movie\"")) << second.state();
    EXPECT_NE(second.state().find("Static \"" + kData + "\""), std::string::npos) << second.state();
    ASSERT_TRUE(second.key("Escape"));
    ASSERT_TRUE(second.waitForNoText("#32770 \"Open Movie\"")) << second.state();
    closeAndCheck(second);
}

// The desktop's clipboard pastes into the open dialog's name field with
// Ctrl+V and Shift+Insert; Enter then opens the movie.
class DesktopPasteTest : public DesktopWindowsTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(DesktopPasteTest, APastedNameOpensTheMovie)
{
    if (xsession::runTool({ "xclip", "-version" }, server_->display()).status != 0)
        GTEST_SKIP() << "xclip is not installed";
    Desktop& desktop = start({});
    ASSERT_TRUE(desktop.waitForText("HostFrame")) << desktop.errors();
    // xclip keeps the selection in a process of its own, with nothing left
    // on the pipes.
    ASSERT_EQ(xsession::runTool({ "sh", "-c", "printf %s '" + kSecond + "' | xclip -selection clipboard >/dev/null 2>&1" },
                  server_->display())
                  .status,
        0);
    // Its process takes the selection after the pipe has ended.
    ASSERT_EQ(xsession::selectionOnce(server_->display(), "clipboard",
                                      [](const std::string& text) { return text == kSecond; }),
              kSecond);
    ASSERT_TRUE(desktop.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    ASSERT_TRUE(desktop.key("ctrl+o"));
    ASSERT_TRUE(desktop.waitForText("#32770 \"Open Movie\"")) << desktop.state();
    ASSERT_TRUE(desktop.key(GetParam()));
    ASSERT_TRUE(desktop.waitForText("Edit \"" + kSecond + "\"")) << desktop.state();
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForText(kSecondWindow)) << desktop.state();
    closeAndCheck(desktop);
}

// Selecting in the report makes the selection the desktop's primary one, as
// X programs do; Ctrl+A selects it all.
TEST_F(DesktopWindowsTest, ASelectionBecomesThePrimarySelection)
{
    if (xsession::runTool({ "xclip", "-version" }, server_->display()).status != 0)
        GTEST_SKIP() << "xclip is not installed";
    Desktop& desktop = start({ kFirst });
    ASSERT_TRUE(desktop.waitForText(kFirstWindow)) << desktop.errors();
    ASSERT_TRUE(desktop.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    ASSERT_TRUE(desktop.key("ctrl+a"));
    std::string primary = xsession::selectionOnce(server_->display(), "primary", [](const std::string& text) {
        return text.starts_with("Movie: sample.avi\n\nFile size is 96.89K\n");
    });
    EXPECT_TRUE(primary.starts_with("Movie: sample.avi\n\nFile size is 96.89K\n")) << primary;
    EXPECT_EQ(primary.find('\r'), std::string::npos);
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Keys, DesktopPasteTest, ::testing::Values("ctrl+v", "shift+Insert"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        return std::string(param.param) == "ctrl+v" ? std::string("CtrlV") : std::string("ShiftInsert");
    });

} // namespace
