/*
 * Drives the data rate graph dialog through the host's own modal loop and checks what it shows,
 * how it answers input and what it leaves behind. A test describes a movie as a plan, openMovie
 * turns that into an instance handle, and run puts the dialog up over that handle while feeding it
 * steps. A step is taken only when the message queue is empty, so whatever one step posts or
 * invalidates has been handled before the next one looks. The fixture compares a census from
 * before and after each test, so a block or window left over fails the test that left it.
 */
#include "plugin/window/graph_dialog.h"

#include "plugin/graph/rate_series.h"
#include "host/application.h"
#include "host/testing.h"
#include "plugin/movie/read_movie.h"
#include "plugin/report/movie_facts.h"
#include "platform/controls/button.h"
#include "platform/dialogs/dialog.h"
#include "platform/kernel/fault_log.h"
#include "platform/user/window.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/mouse_input.h"
#include "platform/user/window_input.h"
#include "plugin/module/instance.h"
#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"
#include "plugin/window/entry_points.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One step of the user's, taken each time the dialog's loop runs out of
// messages.
using Step = std::function<void(HWND dialog)>;

// Chunk sizes cycle through seven values from 1000 to 1240 bytes, so the graph isn't flat: frame 8
// gets 1000 + 40 * 1 = 1040. With 30 frames and keyEvery 10, frames 0, 10 and 20 are keyframes;
// with keyEvery 1 every frame is. keyEvery must not be zero, as it is a divisor.
avi::MoviePlan VideoMovie(int frames, int keyEvery)
{
    avi::MoviePlan plan;
    plan.header = avi::mainHeader(1, static_cast<std::uint32_t>(frames));
    plan.streams.push_back(avi::videoStream(static_cast<std::uint32_t>(frames), 15));
    for (int i = 0; i < frames; ++i)
        plan.frames.push_back({ 0, "dc", 1000 + 40 * static_cast<std::uint32_t>(i % 7), i % keyEvery == 0 });
    return plan;
}

// An analysis instance of a movie read from memory, as XNEW leaves it, in
// the host with its frame window; each test gives back all it made.
class GraphDialogTest : public PluginModuleTest {
protected:
    void SetUp() override
    {
        // Messages, faults and hook calls left from earlier are drained first, so that what a test
        // later reads is its own.
        PluginModuleTest::SetUp();
        platform::discardPendingMessages();
        platform::takeFaults();
        host::testing::takeDialogHookCalls();
        // The census comes before the frame window is made, so TearDown has to destroy that window
        // before it compares.
        before_ = TakeCensus();
        ASSERT_NE(host::createFrameWindow(640, 480), 0);
    }
    void TearDown() override
    {
        // The order matters: the movie and the frame window go first, then the messages their
        // going may have queued, and only then is the census compared.
        closeMovie();
        host::destroyFrameWindow();
        platform::discardPendingMessages();
        EXPECT_EQ(TakeCensus(), before_) << "the test left something behind";
        EXPECT_TRUE(platform::takeFaults().empty());
        PluginModuleTest::TearDown();
    }

    // Does nothing to the instance when none is open, so openMovie and TearDown can both call it
    // freely. The record and facts are reached through the instance handle, which is therefore
    // disposed after them.
    void closeMovie()
    {
        if (instance_) {
            MovieRecord* record = InstanceOf(instance_)->movieRecord;
            ReleaseMovie(record);
            HostDisposePtr(reinterpret_cast<Ptr>(record));
            DisposeMovieFacts(InstanceOf(instance_)->facts);
            HostDisposeHandle(instance_);
            instance_ = nullptr;
        }
        // Outside the condition because movie_ is set before instance_, and a failed read leaves
        // the first without the second.
        movie_.reset();
    }

    void openMovie(const avi::MoviePlan& plan)
    {
        // A test may open several movies in turn; the previous one is given back here.
        closeMovie();
        movie_ = std::make_unique<avi::MemoryMovie>(avi::movieBytes(plan), "clips/clip.avi");
        auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
        ASSERT_EQ(ReadMovie(movie_->ref(), record), kReadMovieOk);
        MovieFacts* facts = NewMovieFacts(record);
        // The duration and average rate are set by hand, so they don't follow from the plan's
        // frames.
        facts->movie.duration = 2.0;
        facts->movie.averageDataRate = 15000.0;
        instance_ = HostNewClearHandle(sizeof(InstanceRecord));
        InstanceOf(instance_)->movie = movie_->ref();
        InstanceOf(instance_)->movieRecord = record;
        InstanceOf(instance_)->facts = facts;
    }

    // Runs the dialog as OpenGraphDialog does, taking the steps while it is up;
    // returns what the dialog ended with.
    int run(std::vector<Step> steps)
    {
        std::size_t next = 0;
        // Returning false says there is no more input, either because the steps are used up or
        // because no dialog is open. The index moves on before the step runs, so a step that
        // itself pumps messages gets the following step and not itself again.
        platform::InputSource before = platform::setInputSource([&]() {
            std::vector<HWND> open = host::testing::openDialogs();
            if (next >= steps.size() || open.empty())
                return false;
            steps[next++](open.back());
            return true;
        });
        HostDialogToken token
            = HostPrepareDialog(GraphDialogProc, platform::pointerToLParam(instance_), moduleInstance);
        int result = HostRunDialog(IDD_GRAPH, token);
        // The source refers to steps and next, which end with this function, so the earlier source
        // must be back before returning.
        platform::setInputSource(before);
        EXPECT_EQ(next, steps.size()) << "the dialog closed before its last step";
        return result;
    }

    Handle instance_ = nullptr;
    std::unique_ptr<avi::MemoryMovie> movie_;
    Census before_;
};

// The rectangle is in the dialog's client coordinates, so it can be used with the dialog's DC and
// compared with its update rectangle.
RECT GraphFrame(HWND dialog)
{
    RECT frame;
    HostGetItemRect(dialog, IDC_GRAPH_FRAME, &frame);
    return frame;
}

// The pixels inside the graph's frame.
std::vector<COLORREF> GraphPixels(HWND dialog)
{
    RECT frame = GraphFrame(dialog);
    HDC dc = GetDC(dialog);
    std::vector<COLORREF> pixels;
    // One pixel is left out on each side, which keeps the border out of the comparison. Pixels go
    // row by row, so two captures of one dialog compare position by position.
    for (int y = frame.top + 1; y < frame.bottom - 1; ++y) {
        for (int x = frame.left + 1; x < frame.right - 1; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(dialog, dc);
    return pixels;
}

// Has the signature of a Step, so it can stand in a table of steps as it is.
void ClickDone(HWND dialog)
{
    platform::clickButton(GetDlgItem(dialog, IDC_GRAPH_DONE));
}

TEST_F(GraphDialogTest, OpensWithCaptionSeriesAndHooks)
{
    openMovie(VideoMovie(30, 10));
    int result = run({
        [](HWND dialog) {
            char caption[128];
            GetWindowText(dialog, caption, sizeof caption);
            // Only the file name reaches the caption; the movie was opened as "clips/clip.avi".
            EXPECT_STREQ(caption, "Data Rate Graph for clip.avi");
            Handle record = HostGetWindowData(dialog);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(GraphOf(record)->frameCount, 30);
            // Of the 30 frames, 27 are not keyframes, which is what enables the option below.
            EXPECT_EQ(GraphOf(record)->hasDeltaFrames, 1);
            EXPECT_EQ(GraphOf(record)->showKeyframes, 0);
            HWND option = GetDlgItem(dialog, IDC_GRAPH_KEYFRAMES);
            EXPECT_TRUE(IsWindowEnabled(option));
            EXPECT_EQ(SendMessage(option, BM_GETCHECK, 0, 0), 0);
            // Taking the calls here empties the list, so the check after the dialog has closed
            // sees the closing calls alone.
            EXPECT_EQ(host::testing::takeDialogHookCalls(),
                      (std::vector<std::string> { "opening 0x0110 1206", "ready" }));
            ClickDone(dialog);
        },
    });
    EXPECT_EQ(result, 1);
    // The closing hook runs for WM_CLOSE and again for WM_DESTROY.
    EXPECT_EQ(host::testing::takeDialogHookCalls(),
              (std::vector<std::string> { "closing 0x0010", "closing 0x0002" }));
    EXPECT_TRUE(host::testing::openDialogs().empty());
}

// Only keyframes, or only empty unflagged chunks besides them: nothing to tell
// apart, so the option is not offered.
TEST_F(GraphDialogTest, KeyframeOptionDisabledWithoutDeltaFrames)
{
    avi::MoviePlan emptyDeltas = VideoMovie(6, 1);
    // Frame 3 becomes an unflagged chunk of zero bytes among keyframes, so a check for unflagged
    // chunks alone would wrongly enable the option.
    emptyDeltas.frames[3] = { 0, "dc", 0, false };
    for (const avi::MoviePlan& plan : { VideoMovie(12, 1), emptyDeltas }) {
        openMovie(plan);
        run({
            [](HWND dialog) {
                HWND option = GetDlgItem(dialog, IDC_GRAPH_KEYFRAMES);
                EXPECT_FALSE(IsWindowEnabled(option));
                EXPECT_EQ(SendMessage(option, BM_GETCHECK, 0, 0), 0);
                ClickDone(dialog);
            },
        });
    }
}

TEST_F(GraphDialogTest, KeyframeOptionTogglesAndRepaintsInsideTheFrame)
{
    openMovie(VideoMovie(30, 10));
    std::vector<COLORREF> first;
    std::vector<COLORREF> marked;
    // Clicks the option and checks that the button, the record and the update region agree. The
    // region has to be read within the same step, since painting empties it once the loop runs
    // again.
    auto toggle = [](HWND dialog, std::int16_t expected) {
        platform::clickButton(GetDlgItem(dialog, IDC_GRAPH_KEYFRAMES));
        EXPECT_EQ(SendDlgItemMessage(dialog, IDC_GRAPH_KEYFRAMES, BM_GETCHECK, 0, 0), expected);
        EXPECT_EQ(GraphOf(HostGetWindowData(dialog))->showKeyframes, expected);
        RECT inside = GraphFrame(dialog);
        InflateRect(&inside, -1, -1);
        RECT update;
        EXPECT_TRUE(GetUpdateRect(dialog, &update, FALSE));
        EXPECT_EQ(update, inside);
    };
    run({
        [&](HWND dialog) {
            first = GraphPixels(dialog);
            toggle(dialog, 1);
        },
        [&](HWND dialog) {
            // The repaint asked for by the first step has happened by now, because steps wait for
            // an empty queue.
            marked = GraphPixels(dialog);
            EXPECT_NE(marked, first) << "no keyframe marks";
            toggle(dialog, 0);
        },
        [&](HWND dialog) {
            EXPECT_EQ(GraphPixels(dialog), first);
            ClickDone(dialog);
        },
    });
}

// However the dialog closes, and after printing too, none of its blocks stays.
TEST_F(GraphDialogTest, ClosingReleasesEverything)
{
    openMovie(VideoMovie(30, 10));
    struct {
        const char* how;
        Step close;
        int result;
    } cases[] = {
        { "Done", ClickDone, 1 },
        { "Esc", [](HWND) { platform::postKey(VK_ESCAPE); }, 0 },
        { "system menu", [](HWND dialog) { PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0 },
        { "print, then Done",
            [](HWND dialog) {
                platform::clickButton(GetDlgItem(dialog, IDC_GRAPH_PRINT));
                ClickDone(dialog);
            },
            1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Counted with the movie already open, so its own blocks are in both figures and only the
        // dialog's can make a difference. The same movie serves all four cases.
        std::size_t blocks = host::testing::liveCounts().blocks;
        std::size_t dialogs = platform::liveDialogCount();
        EXPECT_EQ(run({ c.close }), c.result);
        EXPECT_EQ(host::testing::liveCounts().blocks, blocks);
        EXPECT_EQ(platform::liveDialogCount(), dialogs);
        EXPECT_TRUE(host::testing::openDialogs().empty());
    }
}

// The system menu opened by a person, with Alt+Space or a click on its box,
// closes the dialog as its cancel command does.
TEST_F(GraphDialogTest, TheSystemMenusCloseEndsTheDialogWithZero)
{
    openMovie(VideoMovie(30, 10));
    auto key = [](WPARAM vk) {
        platform::keyboardKey(vk, platform::KeyAction::Press);
        platform::keyboardKey(vk, platform::KeyAction::Release);
    };
    Step altSpace = [key](HWND) {
        platform::keyboardKey(VK_MENU, platform::KeyAction::Press);
        key(VK_SPACE);
        platform::keyboardKey(VK_MENU, platform::KeyAction::Release);
    };
    Step clickBox = [](HWND dialog) {
        RECT outer {};
        GetWindowRect(dialog, &outer);
        POINT origin {};
        ClientToScreen(dialog, &origin);
        // The side border's width also serves for the top, where the client origin lies below the
        // caption and would give too much. With outer.left 100 and a client origin at 104, frame
        // is 4 and the click lands at x 113.
        int frame = origin.x - outer.left;
        POINT box { static_cast<std::int16_t>(outer.left + frame + 9), static_cast<std::int16_t>(outer.top + frame + 9) };
        platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Press, box);
        platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Release, box);
    };
    // A step of its own, because the menu opened by the step before must be up to receive the key.
    Step pressC = [key](HWND) {
        EXPECT_TRUE(platform::menuIsOpen());
        key('C');
    };
    EXPECT_EQ(run({ altSpace, pressC }), 0);
    EXPECT_EQ(run({ clickBox, pressC }), 0);
    EXPECT_TRUE(host::testing::openDialogs().empty());
    // Leaves no key held down for the tests that follow.
    platform::releaseAllKeys();
}

// Without its record the dialog ends at once.
TEST_F(GraphDialogTest, EndsWhenTheRecordCannotBeHad)
{
    openMovie(VideoMovie(30, 10));
    std::size_t blocks = host::testing::liveCounts().blocks;
    // Set only after openMovie, which needs allocations of its own. With no steps to take, the
    // dialog has to end by itself.
    host::testing::failAllocationAfter(0);
    EXPECT_EQ(run({}), 0);
    host::testing::clearAllocationFailures();
    EXPECT_EQ(host::testing::liveCounts().blocks, blocks);
    EXPECT_TRUE(host::testing::openDialogs().empty());
}

} // namespace
