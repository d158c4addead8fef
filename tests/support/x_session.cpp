/*
 * Runs a desktop program on an X server of its own and drives it from outside: xdotool sends the
 * input, and results come back through files the program writes and through screenshots. An
 * XServer must be started first, since a Desktop takes its display name from it. spawn starts
 * every child process, and runTool adds the waiting and the output for short-lived tools. Pointer
 * actions go through pointAt, which waits until the program reports the position before a button
 * is sent.
 */
#include "tests/support/x_session.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace xsession {

namespace {

using namespace std::chrono_literals;

// Empty entries of PATH are skipped. For "/a:/b" the first colon is at 2, so the next search
// starts at 3, finds no colon and ends the loop after "/b".
bool inPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::string readAll(const fs::path& path)
{
    // A file that cannot be opened reads as empty text, which waitFor takes as nothing written
    // yet.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The environment of a child: ours, with DISPLAY and the extra settings.
std::vector<std::string> childEnvironment(const std::string& display, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Our own values of these two are dropped, so a child sees only the ones added below and
        // cannot reach the display or settings of the user running the tests.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The result points into `strings`, which must stay alive and unchanged while it is used. The null
// at the end is what execvpe needs to find the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts a child with its output to `outFd` (or /dev/null) and its errors to
// `errFd` (or /dev/null).
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> env, int outFd, int errFd, int keepFd = -1)
{
    // Both lists are built before the fork, so the child need not allocate memory, which could
    // hang on a lock held by another thread at that moment.
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(env);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
    // dup2 clears close-on-exec on the copy, so an `errFd` opened with O_CLOEXEC still works as
    // the child's standard error.
    dup2(errFd >= 0 ? errFd : devNull, STDERR_FILENO);
    // The child must not hold on to descriptors of the test process, such as other pipes' ends;
    // only `keepFd` stays open, under its own number.
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd)
            close(fd);
    }
    execvpe(argv[0], argv.data(), envp.data());
    // _exit skips the exit handlers and buffered output copied from the parent, which would
    // otherwise run or appear twice. 127 is the shell's status for a command that cannot be run.
    _exit(127);
}

// Polls so that the deadline can be kept. Returns the exit status, or -1 both for a child ended by
// a signal and for one that ran out of time, which is killed and reaped here.
int waitChild(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(5ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace

std::string whyNoDisplay()
{
    for (const char* tool : { "Xvfb", "xdotool", "import" }) {
        if (!inPath(tool))
            return std::string(tool) + " is not installed";
    }
    return "";
}

// Xvfb picks a free display itself and reports it through the pipe, so servers running side by
// side do not need agreed numbers. On failure the result is null and `why`, which must not be
// null, holds the reason.
std::unique_ptr<XServer> XServer::start(int width, int height, std::string* why)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        *why = "no pipe";
        return nullptr;
    }
    std::unique_ptr<XServer> server(new XServer);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server->pid_ = spawn({ "Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten",
                           "tcp", "-noreset" },
                         childEnvironment(":0", {}), -1, -1, pipeFds[1]);
    // Our copy of the writing end has to go: while it is open, the read below would never see end
    // of file if Xvfb died early.
    close(pipeFds[1]);
    // The server writes its display number once it takes clients.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // A blocking read could wait past the deadline on a silent server.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
        char c = 0;
        // The bytes '1', '0' and newline give "10", hence display ":10". A result of 0 means the
        // writer is gone, and a negative one that nothing has arrived yet.
        ssize_t got = read(pipeFds[0], &c, 1);
        if (got == 1 && c == '\n')
            break;
        if (got == 1)
            number.push_back(c);
        else if (got == 0)
            break;
        else
            std::this_thread::sleep_for(5ms);
    }
    close(pipeFds[0]);
    // Returning here destroys `server`, whose destructor stops a child that is still running.
    if (number.empty()) {
        *why = "Xvfb did not start";
        return nullptr;
    }
    server->display_ = ":" + number;
    return server;
}

XServer::~XServer()
{
    if (pid_ > 0) {
        // SIGTERM lets the server remove its lock file and socket; waitChild kills it if it has
        // not ended in time.
        kill(pid_, SIGTERM);
        waitChild(pid_, 5s);
    }
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& display, std::chrono::milliseconds timeout)
{
    // The output goes to a file because nobody reads while the tool runs: with a pipe, a tool that
    // writes a lot would block once it was full. readAll opens the file anew and so starts at its
    // beginning.
    char pattern[] = "/tmp/x_session_tool_XXXXXX";
    int fd = mkstemp(pattern);
    ToolRun run;
    if (fd < 0)
        return run;
    pid_t pid = spawn(arguments, childEnvironment(display, {}), fd, -1);
    run.status = waitChild(pid, timeout);
    close(fd);
    run.out = readAll(pattern);
    unlink(pattern);
    return run;
}

// Asks at least once and returns the last text even if `wanted` refused it, so the caller has to
// check the result. Each xclip run gets the full timeout, so the whole call can take longer than
// that.
std::string selectionOnce(const std::string& display, const std::string& selection,
                          const std::function<bool(const std::string&)>& wanted, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    for (;;) {
        text = runTool({ "xclip", "-o", "-selection", selection }, display, timeout).out;
        if (wanted(text) || std::chrono::steady_clock::now() > deadline)
            return text;
        std::this_thread::sleep_for(20ms);
    }
}

std::optional<ScreenRect> windowRect(const std::string& tree, const std::string& key)
{
    std::size_t at = tree.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t rect = tree.find("rect=", at);
    std::size_t lineEnd = tree.find('\n', at);
    // The rectangle must stand on the key's own line, or a window without one would be given a
    // later window's. On a last line with no newline `lineEnd` is npos, which no position exceeds.
    if (rect == std::string::npos || rect > lineEnd)
        return std::nullopt;
    ScreenRect r;
    if (std::sscanf(tree.c_str() + rect, "rect=%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) != 4)
        return std::nullopt;
    return r;
}

Desktop::Desktop(const XServer& server, const fs::path& scratch, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const fs::path& program)
    : display_(server.display())
    , statePath_(scratch / "desktop-state.txt")
    , countsPath_(scratch / "desktop-counts.txt")
    , errorPath_(scratch / "desktop-errors.txt")
{
    // The scale given to the program is needed here too, to turn its coordinates into screen
    // pixels. Text that is not a number counts as 1, and a "--scale" without a value is ignored.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--scale")
            scale_ = std::max(1, std::atoi(arguments[i + 1].c_str()));
    }
    std::vector<std::string> argv { program.empty() ? (fs::path(MA_BIN_DIR) / "movie-analysis-desktop").string()
                                                    : program.string() };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // What the program remembers between sessions stays in the test's folder.
    std::vector<std::string> extra { "MA_DESKTOP_STATE=" + statePath_.string(), "MA_LIVE_COUNTS=" + countsPath_.string(),
                                     "SDL_VIDEODRIVER=x11", "XDG_CONFIG_HOME=" + (scratch / "config").string() };
    extra.insert(extra.end(), environment.begin(), environment.end());
    // The display libraries keep some memory to the end on purpose; the
    // sanitizer's leak check is to look at ours only.
    extra.push_back("LSAN_OPTIONS=suppressions=" + std::string(MA_TEST_DATA_DIR) + "/../desktop.lsan.supp");
    int errFd = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = spawn(argv, childEnvironment(display_, extra), -1, errFd);
    if (errFd >= 0)
        close(errFd);
}

// The program gets no chance to finish its work. A test that wants the exit status or the closing
// counts calls requestClose and waitForExit first.
Desktop::~Desktop()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string Desktop::state() const
{
    return readAll(statePath_);
}

// `ready` is never called with empty text, and a timeout of zero gives false without a look at the
// state.
bool Desktop::waitFor(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string now = state();
        if (!now.empty() && ready(now))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

unsigned long Desktop::window()
{
    if (window_ != 0)
        return window_;
    ToolRun found = runTool({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_) }, display_);
    // When no visible window is found yet, the empty output gives 0, which is not kept as an
    // answer: the next call searches again.
    window_ = std::strtoul(found.out.c_str(), nullptr, 10);
    return window_;
}

// Takes the program's own coordinates. At scale 2, the point 10,20 is sent as 20,40, while the
// state must report "pointer 10,20". The newline in the text sought keeps 10,2 from matching
// 10,20.
bool Desktop::pointAt(int x, int y)
{
    std::string id = std::to_string(window());
    if (runTool({ "xdotool", "mousemove", "--sync", "--window", id, std::to_string(x * scale_), std::to_string(y * scale_) },
                display_)
            .status
        != 0)
        return false;
    // A press is sent only once the program has seen the pointer arrive: a
    // button that comes with the pointer's first entry can be lost on a busy
    // machine.
    std::string seen = " pointer " + std::to_string(x) + "," + std::to_string(y) + "\n";
    return waitFor([&](const std::string& state) { return state.find(seen) != std::string::npos; });
}

bool Desktop::click(int x, int y)
{
    return pointAt(x, y) && runTool({ "xdotool", "click", "1" }, display_).status == 0;
}

bool Desktop::doubleClick(int x, int y)
{
    return pointAt(x, y) && runTool({ "xdotool", "click", "--repeat", "2", "--delay", "60", "1" }, display_).status == 0;
}

// Positive notches turn the wheel away from the user; -3 becomes three clicks of button 5.
bool Desktop::wheel(int x, int y, int notches)
{
    // X reports the wheel as buttons 4 (away) and 5 (towards).
    std::string button = notches > 0 ? "4" : "5";
    std::string count = std::to_string(notches > 0 ? notches : -notches);
    return pointAt(x, y)
        && runTool({ "xdotool", "click", "--repeat", count, "--delay", "10", button }, display_).status == 0;
}

// Press, moves and release are one xdotool run. The stop halfway gives the program a movement with
// the button down before the end point: from 10,10 to 30,50 it passes 20,30.
bool Desktop::drag(int fromX, int fromY, int toX, int toY)
{
    std::string id = std::to_string(window());
    int midX = (fromX + toX) / 2;
    int midY = (fromY + toY) / 2;
    return pointAt(fromX, fromY)
        && runTool({ "xdotool", "mousedown", "1", "mousemove", "--sync", "--window", id, std::to_string(midX * scale_),
                     std::to_string(midY * scale_), "mousemove", "--sync", "--window", id, std::to_string(toX * scale_),
                     std::to_string(toY * scale_), "mouseup", "1" },
                   display_)
               .status
        == 0;
}

// No window is named, so the keys go to whichever window has the focus.
bool Desktop::key(const std::string& keys)
{
    return runTool({ "xdotool", "key", "--clearmodifiers", keys }, display_).status == 0;
}

bool Desktop::type(const std::string& text)
{
    return runTool({ "xdotool", "type", "--clearmodifiers", "--delay", "2", text }, display_).status == 0;
}

// The size is in screen pixels and, unlike pointer positions, is not multiplied by the scale.
bool Desktop::resize(int width, int height)
{
    return runTool({ "xdotool", "windowsize", "--sync", std::to_string(window()), std::to_string(width),
                     std::to_string(height) },
                   display_)
               .status
        == 0;
}

bool Desktop::screenshot(const fs::path& png)
{
    return runTool({ "import", "-window", std::to_string(window()), png.string() }, display_).status == 0;
}

// Sends the message a window manager sends for the close button. True means only that it was sent;
// the program ends in its own time, which waitForExit waits for.
bool Desktop::requestClose()
{
    Display* x = XOpenDisplay(display_.c_str());
    if (!x)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window();
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(x, window(), False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return sent != 0;
}

int Desktop::waitForExit(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return -1;
    int status = waitChild(pid_, timeout);
    // The process is reaped, so its number may be given to another one; forgetting it keeps the
    // destructor from killing a stranger. A second call returns -1.
    pid_ = -1;
    return status;
}

std::string Desktop::countsAtStart() const
{
    std::string all = readAll(countsPath_);
    // "start " is 6 characters long: in "start 5 3" the newline is at 9, so 3 characters, "5 3",
    // are taken.
    return all.rfind("start ", 0) == 0 ? all.substr(6, all.find('\n') - 6) : "";
}

std::string Desktop::countsAtEnd() const
{
    std::string all = readAll(countsPath_);
    std::size_t at = all.find("\nend ");
    // The match begins with the previous line's newline, so the search for this line's end starts
    // one further on. In "start a\nend b\n" the match is at 7, and one character, "b", is taken
    // from 12.
    return at == std::string::npos ? "" : all.substr(at + 5, all.find('\n', at + 1) - at - 5);
}

std::string Desktop::errors() const
{
    return readAll(errorPath_);
}

// Returns -1 when an image cannot be read or the sizes differ, so that 0 always means equal
// pictures.
long differingPixels(const fs::path& a, const fs::path& b)
{
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    long differing = -1;
    if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS
        && cairo_image_surface_get_width(first) == cairo_image_surface_get_width(second)
        && cairo_image_surface_get_height(first) == cairo_image_surface_get_height(second)) {
        differing = 0;
        int width = cairo_image_surface_get_width(first);
        int height = cairo_image_surface_get_height(first);
        for (int y = 0; y < height; ++y) {
            // Rows are found by the stride, since they may be padded beyond the width.
            auto* rowA = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(first)
                                                                + y * cairo_image_surface_get_stride(first));
            auto* rowB = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(second)
                                                                + y * cairo_image_surface_get_stride(second));
            for (int x = 0; x < width; ++x) {
                // The top byte is alpha or unused, depending on the image's format, so only the
                // colours are compared.
                if ((rowA[x] & 0xFFFFFF) != (rowB[x] & 0xFFFFFF))
                    ++differing;
            }
        }
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return differing;
}

} // namespace xsession
