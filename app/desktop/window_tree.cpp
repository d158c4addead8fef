/*
 * Turns the platform's windows into indented text and puts text into a file in one step. The walk
 * starts at the desktop's children and recurses through theirs, with each window's line appended
 * to one shared string before its children's lines.
 */
#include "app/desktop/window_tree.h"

#include "platform/user/menu.h"
#include "platform/user/window.h"

#include <cstdio>
#include <string>

namespace desktop {

namespace {

// Top-level windows are at depth 0, so a window at depth 16 still gets its line but its children
// do not.
constexpr int kMaxDepth = 16;

void describe(HWND window, int depth, std::string& out)
{
    char name[64] {};
    GetClassName(window, name, sizeof name);
    // The extra byte is for the terminating null that GetWindowText writes; the resize to the
    // returned count drops it again. For "Graph" the buffer has 6 bytes and ends up with 5.
    std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
    // A report's text is long; its first line is enough to know it by.
    if (auto end = text.find_first_of("\r\n"); end != std::string::npos)
        text.resize(end);
    RECT r {};
    GetWindowRect(window, &r);
    // A top-level window's id is its menu, a handle that says nothing here.
    int id = GetMenu(window) ? 0 : GetDlgCtrlID(window);
    char line[512];
    // The empty string printed with width depth * 2 makes the indent, 6 spaces at depth 3.
    std::snprintf(line, sizeof line, "%*s%s \"%s\" id=%d rect=%d,%d,%d,%d%s%s%s%s\n", depth * 2, "", name, text.c_str(),
                  id, r.left, r.top, r.right, r.bottom, IsWindowVisible(window) ? "" : " hidden",
                  IsWindowEnabled(window) ? "" : " disabled", GetActiveWindow() == window ? " active" : "",
                  GetFocus() == window ? " focus" : "");
    out += line;
    if (depth >= kMaxDepth)
        return;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        describe(child, depth + 1, out);
}

} // namespace

std::string describeWindowTree()
{
    std::string out;
    for (HWND top = GetWindow(GetDesktopWindow(), GW_CHILD); top; top = GetWindow(top, GW_HWNDNEXT))
        describe(top, 0, out);
    return out;
}

bool replaceFile(const std::string& path, const std::string& text)
{
    // Being in the same folder keeps both names on one file system, which rename needs.
    std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail to reach the file only then.
    written = std::fclose(file) == 0 && written;
    // After a failed write the rename is skipped and the old file at `path` stays as it was.
    return written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace desktop
