/*
 * Follows an analysis from XNEW through XMESSAGE to XDISPOSE, on the successful way and on the
 * failing ones. Most tests start an instance through the fixture's analyse, which goes by way of
 * the host, then look at the window, the records behind it and what the host and the user were
 * told. The result is 0 for an instance, 1 when a movie was found but the window or its records
 * could not be made, and 2 when there was no movie to analyse. Tests of failures also check that
 * the caller's window handle was not written and that a census before and after is equal.
 */
#include "plugin/window/entry_points.h"

#include "host/application.h"
#include "host/testing.h"
#include "platform/user/cursor.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/window.h"
#include "platform/user/window_testing.h"
#include "plugin/module/instance.h"
#include "plugin/report/movie_facts.h"
#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"
#include "tests/plugin/window/analysis_fixture.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace analysis_test;

// Put into the output variable before a call that should fail. Starting from 0 would not tell a
// handle left alone from one set to 0.
constexpr HWND kUntouched = 0x7777;
// The style has no visible flag and no minimise or maximise box; the test of a new window adds
// those to it for the finished window.
constexpr DWORD kAnalysisStyle = 0x44CC0000; // child, clip siblings, caption, system menu, thick frame
// Without horizontal scrolling in the style, long report lines wrap at the control's width.
constexpr DWORD kTextStyle = 0x50200804; // child, visible, vertical scroll, multi-line, read-only

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector.
avi::Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return avi::Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The control's whole text, with "\r\n" between lines; the tests compare its first line or two
// whole reports.
std::string reportOf(HWND window)
{
    return windowText(GetDlgItem(window, IDC_ANALYSIS_TEXT));
}

// The window's rectangle in its parent's client coordinates.
RECT placeInParent(HWND window)
{
    // GetWindowRect answers in screen coordinates, so both corners are mapped from the desktop to
    // the parent's client area.
    RECT rect;
    GetWindowRect(window, &rect);
    POINT corners[2] = { { rect.left, rect.top }, { rect.right, rect.bottom } };
    MapWindowPoints(HWND_DESKTOP, GetParent(window), corners, 2);
    return platform::makeRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

// Makes no window in advance, unlike the fixture of the window tests, so each test decides how its
// instance comes about and starts with no notifications.
class EntryPointsTest : public AnalysisTest { };

// ---- Making an instance ------------------------------------------------------

TEST_F(EntryPointsTest, APathGetsAnAnalysisWindowOfTheFrame)
{
    std::string path = dataFile("sample.avi");
    HWND window = analyse(path);
    ASSERT_NE(window, 0);

    EXPECT_EQ(windowText(window), "Analysis of sample.avi");
    EXPECT_EQ(GetParent(window), frame_);
    EXPECT_EQ(GetDlgCtrlID(window), 1);
    // The host gives the windows of its frame their minimise and maximise boxes.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)),
        kAnalysisStyle | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    // These are the outer measures, with borders and caption; the client area is smaller.
    RECT place = placeInParent(window);
    EXPECT_EQ(place.left, 7);
    EXPECT_EQ(place.top, 20);
    EXPECT_EQ(place.right - place.left, 400);
    EXPECT_EQ(place.bottom - place.top, 340);
    EXPECT_EQ(GetWindowWord(window, GWW_HINSTANCE), host::hostInstance());

    HWND text = GetDlgItem(window, IDC_ANALYSIS_TEXT);
    ASSERT_NE(text, 0);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(text, GWL_STYLE)), kTextStyle);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix: the
    // result is 0 or npos.
    EXPECT_EQ(reportOf(window).rfind("Movie: sample.avi\r\n", 0), 0u) << reportOf(window);

    HWND button = GetDlgItem(window, IDC_DATA_RATE_BUTTON);
    ASSERT_NE(button, 0);
    EXPECT_EQ(windowText(button), "Data Rate...");
    EXPECT_TRUE(IsWindowEnabled(button));

    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT)) << "left busy";
    EXPECT_TRUE(responder_.alerts.empty());
    EXPECT_TRUE(responder_.prompts.empty()) << "a path needs no open dialog";
    EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> {});
}

TEST_F(EntryPointsTest, TheWindowRecordNamesThePluginAndHoldsTheInstance)
{
    HWND window = analyse(dataFile("sample.avi"));
    ASSERT_NE(window, 0);
    WindowRecord* record = windowRecordOf(window);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->creator, kCreatorQorv);
    EXPECT_EQ(record->kind, kKindAlyz);
    ASSERT_NE(record->pluginData, nullptr);

    // The host keeps only pluginData in its record; InstanceOf leads from there to the plug-in's
    // own record.
    InstanceRecord* instance = InstanceOf(record->pluginData);
    MovieFileSpec spec;
    HostGetMovieFileSpec(instance->movie, &spec);
    EXPECT_STREQ(spec.path, dataFile("sample.avi").c_str());
    ASSERT_NE(instance->movieRecord, nullptr);
    EXPECT_NE(instance->facts->hasVideo, 0);
    EXPECT_EQ(instance->resourceModule, moduleInstance) << "the host made the plug-in's module current";
    // RegisterWindowMessage gives the same number for the same name, so registering it again here
    // yields the value the plug-in must hold.
    EXPECT_EQ(instance->menuHelpMessage, RegisterWindowMessage("ZELMMENUHELP"));
    // The text control keeps its text in the segment it was given as its
    // instance, not in the library's own.
    ASSERT_NE(instance->textSegment, 0);
    EXPECT_EQ(GetWindowWord(GetDlgItem(window, IDC_ANALYSIS_TEXT), GWW_HINSTANCE), instance->textSegment);
}

TEST_F(EntryPointsTest, TheHostHearsOfTheWindowComingAndGoing)
{
    HWND window = analyse(dataFile("sample.avi"));
    ASSERT_NE(window, 0);
    // SetUp cleared the notifications, so the count covers this window alone: 10 tells of its
    // coming and 11 of its going.
    ASSERT_EQ(host::notifications().size(), 1u);
    EXPECT_EQ(host::notifications()[0].code, kNotifyHide);
    EXPECT_EQ(host::notifications()[0].what, 10);
    EXPECT_EQ(host::notifications()[0].text, "Analysis of sample.avi");

    EXPECT_EQ(XDISPOSE(window), 0);
    ASSERT_EQ(host::notifications().size(), 2u);
    EXPECT_EQ(host::notifications()[1].code, kNotifyHide);
    EXPECT_EQ(host::notifications()[1].what, 11);
    // The title is still told at the end, so it has to be read before the window is gone.
    EXPECT_EQ(host::notifications()[1].text, "Analysis of sample.avi");
}

// The plug-in reads its title and the open dialog's prompt from its own
// strings before it makes its module current itself: the host does that for
// it when it calls XNEW.
TEST_F(EntryPointsTest, TheHostMakesThePluginsStringsCurrentForXnew)
{
    // Clears the current module first, so that a setting left from an earlier call cannot supply
    // the strings.
    HostSetResourceModule(0);
    responder_.movieAnswers.push_back(dataFile("sample.avi"));
    HWND window = 0;
    ASSERT_EQ(analyse(nullptr, 0, &window), 0);
    EXPECT_EQ(responder_.prompts, std::vector<std::string> { "Analyze Movie" });
    EXPECT_EQ(windowText(window), "Analysis of sample.avi");
}

TEST_F(EntryPointsTest, AMovieObjectIsAnalysedWithoutOpeningItsFileAgain)
{
    // The path only names the movie, whose bytes are in memory. The title and the report use the
    // part after the last slash.
    avi::MemoryMovie movie(fileBytes(dataFile("sample.avi")), "/clips/holiday.avi");
    std::int16_t object = host::addMovieObject(movie.ref());
    HWND window = 0;
    ASSERT_EQ(analyse(nullptr, static_cast<WORD>(object), &window), 0);
    EXPECT_EQ(windowText(window), "Analysis of holiday.avi");
    // The same reference, not a second one for the same movie: the instance borrows what the
    // object holds.
    EXPECT_EQ(instanceOf(window)->movie, movie.ref());
    EXPECT_EQ(reportOf(window).rfind("Movie: holiday.avi\r\n", 0), 0u);
    EXPECT_TRUE(responder_.prompts.empty());

    XDISPOSE(window);
    // An instance closes a movie it opened from a path, but not one that came from an object.
    EXPECT_EQ(HostGetMovieFileType(movie.ref()), kMovieFileTypeAvi) << "the object's movie stays open";
    host::removeMovieObject(object);
}

TEST_F(EntryPointsTest, TheSelectedMovieObjectIsAnalysedWhenNoneIsGiven)
{
    avi::MemoryMovie movie(fileBytes(dataFile("rgb24.avi")), "selected.avi");
    std::int16_t object = host::addMovieObject(movie.ref());
    // With neither a path nor an object given, the selected object is tried before the open
    // dialog.
    host::selectMovieObject(object);
    HWND window = 0;
    ASSERT_EQ(analyse(nullptr, 0, &window), 0);
    EXPECT_EQ(windowText(window), "Analysis of selected.avi");
    EXPECT_EQ(instanceOf(window)->movie, movie.ref());
    EXPECT_TRUE(responder_.prompts.empty());
    XDISPOSE(window);
    host::removeMovieObject(object);
}

TEST_F(EntryPointsTest, WithoutAUsableSelectionTheUserIsAsked)
{
    // The selected object's movie is not an AVI movie: the open dialog follows.
    MovieRef other = HostOpenMovie(dataFile("sample.avi").c_str(), 0, 0, 0x4D6F6F56);
    // The file is a good AVI movie; it is the type it was opened with that rules the selection
    // out.
    std::int16_t object = host::addMovieObject(other);
    host::selectMovieObject(object);
    responder_.movieAnswers.push_back(dataFile("audio_only.avi"));
    HWND window = 0;
    ASSERT_EQ(analyse(nullptr, 0, &window), 0);
    EXPECT_EQ(responder_.prompts, std::vector<std::string> { "Analyze Movie" });
    EXPECT_EQ(windowText(window), "Analysis of audio_only.avi");
    // An unusable selection is passed over silently, because the user is asked next. An object
    // given by the caller gets a beep instead.
    EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> {});
    XDISPOSE(window);
    host::removeMovieObject(object);
    // The test opened this movie itself, so it closes it, after the object that refers to it is
    // gone.
    HostCloseMovie(other);
}

TEST_F(EntryPointsTest, CancellingTheOpenDialogMakesNothing)
{
    // No answer has been queued, which the responder treats as Cancel.
    HWND window = kUntouched;
    EXPECT_EQ(analyse(nullptr, 0, &window), 2);
    EXPECT_EQ(window, kUntouched);
    EXPECT_EQ(responder_.prompts.size(), 1u);
    EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> {}) << "a cancel is not an error";
    EXPECT_TRUE(host::notifications().empty());
}

// ---- Movies that are refused -------------------------------------------------

struct RefusedPath {
    const char* what;
    std::string path;
};

TEST_F(EntryPointsTest, APathThatFailsTheCheckBeepsAndMakesNothing)
{
    // The last path is 1 + 258 = 259 characters, 260 bytes with the terminating zero.
    const RefusedPath cases[] = {
        { "missing file", dataFile("no_such_movie.avi") },
        { "not a movie", dataFile("README.md") },
        { "a folder", MA_TEST_DATA_DIR },
        // Fits the path buffer exactly, so it is opened and checked.
        { "259 characters", "/" + std::string(258, 'm') },
    };
    for (const RefusedPath& c : cases) {
        SCOPED_TRACE(c.what);
        Census start = census();
        HWND window = kUntouched;
        EXPECT_EQ(analyse(c.path.c_str(), 0, &window), 2);
        EXPECT_EQ(window, kUntouched);
        // Exactly one beep, of type 0. Taking the beeps also empties the list, so every case
        // starts from none.
        EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> { 0 });
        EXPECT_EQ(census(), start) << "the movie is given back";
    }
}

TEST_F(EntryPointsTest, APathLongerThan259CharactersIsRefusedWithoutOpeningIt)
{
    // One character more than the longest path that fits: 260 characters and the terminating zero
    // need 261 bytes. The missing beep is what tells this refusal from a failed check, as the
    // result is 2 in both.
    std::string path = "/" + std::string(259, 'm');
    Census start = census();
    HWND window = kUntouched;
    EXPECT_EQ(analyse(path.c_str(), 0, &window), 2);
    EXPECT_EQ(window, kUntouched);
    EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> {}) << "nothing was opened or checked";
    EXPECT_EQ(census(), start);
}

TEST_F(EntryPointsTest, AMovieObjectThatYieldsNoMovieBeepsAndMakesNothing)
{
    avi::MemoryMovie good(fileBytes(dataFile("sample.avi")), "good.avi");
    // 64 equal bytes cannot hold a RIFF header, so the check fails on the contents. The movie
    // after it has good contents and is refused only for the warning set below.
    avi::MemoryMovie notRiff(avi::Bytes(64, 0x5A), "garbage.avi");
    avi::MemoryMovie warned(fileBytes(dataFile("sample.avi")), "warned.avi");
    MovieRef otherType = HostOpenMovie(dataFile("sample.avi").c_str(), 0, 0, 0x4D6F6F56);
    host::testing::setMovieCheckWarning("warned.avi", true);
    struct Case {
        const char* what;
        std::int16_t object;
    };
    // The objects are made while the table is built, before the first census, so each case counts
    // only what the call itself makes or loses.
    const Case cases[] = {
        { "no such object", 999 },
        { "an object without a movie", host::addMovieObject(0) },
        { "a movie of another file type", host::addMovieObject(otherType) },
        { "a movie that fails the check", host::addMovieObject(notRiff.ref()) },
        // The final check would accept a warning; the examination does not.
        { "a movie whose check warns", host::addMovieObject(warned.ref()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Census start = census();
        HWND window = kUntouched;
        EXPECT_EQ(analyse(nullptr, static_cast<WORD>(c.object), &window), 2);
        EXPECT_EQ(window, kUntouched);
        EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> { 0 });
        EXPECT_TRUE(responder_.prompts.empty()) << "a given object is not replaced by the open dialog";
        EXPECT_EQ(census(), start);
        host::removeMovieObject(c.object);
    }
    // This movie takes part in no case; it shows that refusing the others has not disturbed it.
    EXPECT_EQ(HostGetMovieFileType(good.ref()), kMovieFileTypeAvi);
    // TearDown does not reset this setting, so the test does.
    host::testing::setMovieCheckWarning("warned.avi", false);
    HostCloseMovie(otherType);
}

TEST_F(EntryPointsTest, ACheckWarningIsAcceptedForAPath)
{
    std::string path = dataFile("sample.avi");
    // The counterpart of the warned object above: with a path only the final check counts, and it
    // lets a warning pass.
    host::testing::setMovieCheckWarning(path, true);
    HWND window = 0;
    EXPECT_EQ(analyse(path.c_str(), 0, &window), 0);
    host::testing::setMovieCheckWarning(path, false);
    EXPECT_EQ(platform::takeBeeps(), std::vector<UINT> {});
}

// ---- Several instances, and what a movie without video gets -----------------

TEST_F(EntryPointsTest, TwoAnalysesAreIndependent)
{
    // Both windows analyse the same file, so anything the two instances shared by mistake would
    // show as an equal handle or pointer below.
    Census start = census();
    HWND first = analyse(dataFile("sample.avi"));
    HWND second = analyse(dataFile("sample.avi"));
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_NE(HostGetWindowRecord(first), HostGetWindowRecord(second));
    EXPECT_NE(windowRecordOf(first)->pluginData, windowRecordOf(second)->pluginData);
    EXPECT_NE(instanceOf(first)->movieRecord, instanceOf(second)->movieRecord);
    EXPECT_NE(instanceOf(first)->textSegment, instanceOf(second)->textSegment);
    EXPECT_EQ(reportOf(first), reportOf(second));

    // Copied before the first window ends, so a report damaged by that ending would differ. The
    // facts are read afterwards for the same reason.
    std::string report = reportOf(second);
    XDISPOSE(first);
    EXPECT_FALSE(IsWindow(first));
    ASSERT_TRUE(IsWindow(second));
    EXPECT_EQ(reportOf(second), report);
    EXPECT_EQ(instanceOf(second)->facts->hasVideo, 1);
    XDISPOSE(second);
    EXPECT_EQ(census(), start);
}

TEST_F(EntryPointsTest, TheDataRateButtonIsEnabledOnlyForMoviesWithVideo)
{
    struct Case {
        const char* file;
        bool enabled;
    };
    for (const Case& c : { Case { "sample.avi", true }, Case { "rgb24.avi", true }, Case { "audio_only.avi", false } }) {
        SCOPED_TRACE(c.file);
        HWND window = analyse(dataFile(c.file));
        ASSERT_NE(window, 0);
        // IsWindowEnabled answers with a BOOL, which the comparison turns into a bool for the
        // check. A movie without video still gets its report.
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(window, IDC_DATA_RATE_BUTTON)) != FALSE, c.enabled);
        EXPECT_NE(reportOf(window), "");
        XDISPOSE(window);
    }
}

// ---- Damaged movies ----------------------------------------------------------

TEST_F(EntryPointsTest, ADamagedMovieGetsItsWindowAndAnAlert)
{
    // A complete movie to cut from; taking 100 bytes off its end leaves the index incomplete while
    // the headers and frames stay whole.
    avi::Bytes whole = avi::movieBytes(avi::normalMovie(20));
    avi::MoviePlan missingStream = avi::normalMovie(5);
    missingStream.header.dwStreams = 3; // two stream lists follow
    struct Case {
        const char* what;
        avi::Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        { "cut short in the index", avi::truncated(whole, whole.size() - 100), "Error reading file." },
        { "fewer stream lists than declared", avi::movieBytes(missingStream), "Bad AVI header in movie." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        avi::TempFile file(c.bytes);
        // The name of a temporary file is known only once it exists, so the expected alert and
        // report line are built from it here.
        std::string name = file.path().substr(file.path().rfind('/') + 1);
        responder_.alerts.clear();
        HWND window = analyse(file.path());
        // Damage found while reading does not stop XNEW: the result is 0, and the user learns of
        // it from a single alert.
        ASSERT_NE(window, 0);
        EXPECT_EQ(responder_.alerts, (std::vector<Alert> { { c.message, name } }));
        EXPECT_EQ(reportOf(window).rfind("Movie: " + name + "\r\n", 0), 0u);
        XDISPOSE(window);
    }
}

// ---- Ending an instance ------------------------------------------------------

TEST_F(EntryPointsTest, EndingAnInstanceGivesBackEverythingItHeld)
{
    // Three ways to end an instance that must come to the same: the direct call, a message through
    // XMESSAGE, and the host's own closing.
    struct Case {
        const char* how;
        void (*end)(HWND);
    };
    const Case cases[] = {
        { "XDISPOSE", [](HWND window) { EXPECT_EQ(XDISPOSE(window), 0); } },
        { "the host's close message",
          [](HWND window) {
              HostMessage close { HOST_MSG_CLOSE, 0 };
              EXPECT_EQ(XMESSAGE(window, &close), 0);
          } },
        { "the host closing it", [](HWND window) { host::closePluginWindow(window); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Census start = census();
        HWND window = analyse(dataFile("sample.avi"));
        ASSERT_NE(window, 0);
        HWND text = GetDlgItem(window, IDC_ANALYSIS_TEXT);
        HWND button = GetDlgItem(window, IDC_DATA_RATE_BUTTON);
        // The handles and the movie are noted first, because the instance record can no longer be
        // reached once the window is gone.
        MovieRef movie = instanceOf(window)->movie;
        c.end(window);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(IsWindow(text));
        EXPECT_FALSE(IsWindow(button));
        EXPECT_EQ(HostGetWindowRecord(window), nullptr);
        EXPECT_EQ(host::pluginWindows(), std::vector<HWND> {});
        // The type is 0 for a reference the host no longer knows, so the movie opened from the
        // path has been closed.
        EXPECT_EQ(HostGetMovieFileType(movie), 0u) << "the movie is forgotten";
        EXPECT_EQ(census(), start);
    }
}

TEST_F(EntryPointsTest, WithoutATextSegmentTheControlUsesTheHostsInstance)
{
    // The text segment is the first global memory block XNEW asks for.
    Census start = census();
    // 0 means that no allocation succeeds before the failing one. It is switched off with -1
    // before the checks.
    platform::failGlobalAllocAfter(0);
    HWND window = analyse(dataFile("sample.avi"));
    platform::failGlobalAllocAfter(-1);
    ASSERT_NE(window, 0);
    HWND text = GetDlgItem(window, IDC_ANALYSIS_TEXT);
    ASSERT_EQ(instanceOf(window)->textSegment, 0);
    // The fallback must still leave a working control with the full report, and XDISPOSE must cope
    // with having no segment to give back.
    EXPECT_EQ(GetWindowWord(text, GWW_HINSTANCE), HostGetDefaultInstance());
    EXPECT_EQ(reportOf(window).rfind("Movie: sample.avi\r\n", 0), 0u);

    EXPECT_EQ(XDISPOSE(window), 0);
    EXPECT_FALSE(IsWindow(text));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(census(), start);
}

TEST_F(EntryPointsTest, XmessageIgnoresWhatItDoesNotHandle)
{
    HWND window = analyse(dataFile("sample.avi"));
    ASSERT_NE(window, 0);
    std::string report = reportOf(window);
    // Each pair is a code and a command. Those with 0x10000 or 0xFFFF0000 added equal 13, 2, 541
    // or 546 in their low 16 bits, so a comparison that dropped the upper half would mistake them.
    // The others are neighbours, such as 540 and 542 on both sides of 541, or a known command
    // under another code.
    const HostMessage ignored[] = {
        { 13, 540 }, { 13, 542 }, { 13, 547 }, { 13, 0 },
        { 13, 0x10000 | 541 }, { 13, 0x10000 | 546 }, { 0x10000 | 13, 541 }, { 0x10000 | 13, 546 },
        { 0x10000 | 2, 0 }, { 0xFFFF0000 | 2, 0 }, { 3, 541 }, { 0, 0 }, { 12, 546 }, { 14, 541 },
    };
    // Taken by value, because XMESSAGE wants a pointer to a message it could change.
    for (HostMessage message : ignored) {
        SCOPED_TRACE(testing::Message() << "code " << message.code << " command " << message.command);
        EXPECT_EQ(XMESSAGE(window, &message), 0);
        // An ASSERT, since nothing after it makes sense if the message has closed the window.
        ASSERT_TRUE(IsWindow(window));
        EXPECT_EQ(reportOf(window), report);
    }
    EXPECT_TRUE(responder_.printed.empty());
    EXPECT_TRUE(responder_.alerts.empty());
}

// ---- Failures on the way to an instance --------------------------------------

TEST_F(EntryPointsTest, AWindowThatCannotBeMadeGivesTheMovieBack)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        { "no frame window to be a child of", [] { HostGlobals()->frameWindow = 0; } },
        { "creation refused",
          [] {
              // Answers WM_CREATE in the window's place. A result of -1 makes Windows destroy the
              // new window and return no handle from its creation.
              host::testing::setPreDispatchHook([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
                  if (message != WM_CREATE)
                      return std::int16_t { 0 };
                  *result = -1;
                  return std::int16_t { 1 };
              });
          } },
    };
    avi::MemoryMovie movie(fileBytes(dataFile("sample.avi")), "object.avi");
    std::int16_t object = host::addMovieObject(movie.ref());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0 stands for no object, and then the path is given. Both are tried because a movie
        // opened from a path has to be closed on failure, while an object's has to stay open.
        for (WORD given : { WORD { 0 }, static_cast<WORD>(object) }) {
            SCOPED_TRACE(given ? "a movie object" : "a path");
            Census start = census();
            c.arrange();
            HWND window = kUntouched;
            EXPECT_EQ(analyse(given ? nullptr : dataFile("sample.avi").c_str(), given, &window), 1);
            // Undoes both arrangements, whichever was used. The frame handle must be back before
            // the next case and before TearDown destroys the frame.
            HostGlobals()->frameWindow = frame_;
            host::testing::setPreDispatchHook(nullptr);
            EXPECT_EQ(window, kUntouched);
            EXPECT_EQ(census(), start);
            // The host tells of a window only once it is complete, so a failed one is neither
            // announced nor reported as gone.
            EXPECT_TRUE(host::notifications().empty());
        }
    }
    EXPECT_EQ(HostGetMovieFileType(movie.ref()), kMovieFileTypeAvi) << "the object keeps its movie";
    host::removeMovieObject(object);
}

// ---- Failing allocations -----------------------------------------------------

// The host's allocations in XNEW come in this order: the WindowRecord
// (HostRegisterWindow), the InstanceRecord, the MovieRecord, then the reader's
// and the composer's.
TEST_F(EntryPointsTest, AnInstanceThatCannotBeCompletedLeavesNothing)
{
    // allocationsBefore is how many host allocations succeed before one fails: with 1 the
    // WindowRecord is made and the InstanceRecord is not, so the first has to be given back.
    struct Case {
        const char* what;
        int allocationsBefore;
    };
    const Case cases[] = { { "WindowRecord", 0 }, { "InstanceRecord", 1 }, { "MovieRecord", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Census start = census();
        host::clearNotifications();
        host::testing::failAllocationAfter(c.allocationsBefore);
        HWND window = kUntouched;
        EXPECT_EQ(analyse(dataFile("sample.avi").c_str(), 0, &window), 1);
        // Cleared before the checks, so that a failure still waiting cannot hit anything they or
        // TearDown allocate.
        host::testing::clearAllocationFailures();
        EXPECT_EQ(window, kUntouched);
        EXPECT_EQ(host::pluginWindows(), std::vector<HWND> {});
        EXPECT_EQ(census(), start);
        // Without its records there is no instance to report for, so the result 1 is all the
        // caller gets.
        EXPECT_TRUE(responder_.alerts.empty());
    }
}

// Whether a failure asked for with failAllocationAfter(n) is still to come,
// that is whether the run before made no more than n allocations.
bool allocationFailurePending(int n)
{
    // Uses up the rest of the count with one-byte blocks. If n is 5 and the run made 3
    // allocations, two probes succeed and the third fails, so the failure was pending. If the run
    // already met the failure, all n + 1 probes succeed, as a failure happens only once.
    std::vector<Ptr> probes;
    bool pending = false;
    for (int i = 0; i <= n && !pending; ++i) {
        Ptr probe = HostNewPtr(1);
        if (probe)
            probes.push_back(probe);
        else
            pending = true;
    }
    // The probes are given back and the setting cleared here, so that the caller's census is not
    // disturbed.
    for (Ptr probe : probes)
        HostDisposePtr(probe);
    host::testing::clearAllocationFailures();
    return pending;
}

// Every allocation of XNEW failing in turn: either no instance and nothing
// left, or an instance (with an alert when the reader ran out of memory) that
// gives everything back when it ends.
TEST_F(EntryPointsTest, EveryFailingAllocationIsSurvived)
{
    bool finished = false;
    int failures = 0;
    // Goes on until a run makes no more than n allocations and so meets no failure. 500 only keeps
    // the loop from running for ever.
    for (int n = 0; n < 500 && !finished; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        Census start = census();
        responder_.alerts.clear();
        host::testing::failAllocationAfter(n);
        HWND window = kUntouched;
        BYTE result = analyse(dataFile("sample.avi").c_str(), 0, &window);
        // Has to come right after the call: any allocation in between, such as in ending the
        // instance, would use up the count and spoil the answer.
        finished = allocationFailurePending(n);
        // 2 would mean that the movie was refused, which running out of memory must not look like.
        ASSERT_TRUE(result == 0 || result == 1) << int { result };
        if (result == 0) {
            ASSERT_NE(window, kUntouched);
            // An instance without an alert is allowed too, since not every failed allocation is
            // one of the reader's.
            if (!responder_.alerts.empty()) {
                EXPECT_EQ(responder_.alerts, (std::vector<Alert> { { "Out of memory.", "sample.avi" } }));
            }
            XDISPOSE(window);
        } else {
            // A run that met no failure must give an instance, so this result is possible only
            // while failures are still being met.
            EXPECT_FALSE(finished) << "nothing failed, yet no instance";
            EXPECT_EQ(window, kUntouched);
        }
        EXPECT_EQ(census(), start);
        if (!finished)
            ++failures;
    }
    EXPECT_TRUE(finished);
    // The first three allocations are the three records, so more than 3 failures means that the
    // test went past them.
    EXPECT_GT(failures, 3) << "the reader's and the composer's allocations were reached";
}

} // namespace
