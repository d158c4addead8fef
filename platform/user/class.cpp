/*
 * Keeps the list of registered window classes and serves the calls that register, find, read,
 * change and remove them. A lookup takes a string or an atom and searches one scope at a time:
 * local to an instance, global, or system. The registering, finding and removing calls first make
 * sure that the system classes exist. The word and long accessors start from a window and act on
 * its class record, so windows of the same class share a change.
 */
#include "platform/user/class.h"

#include "platform/user/class_internal.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform::detail {

namespace {

// Extra bytes beyond this are refused; the real system kept them in USER's
// 64 KB heap.
constexpr int kMaxExtraBytes = 1024;

struct ClassRegistry {
    // Held by pointer so that a class stays at its address when the vector grows; windows keep a
    // plain pointer to their class.
    std::vector<std::unique_ptr<WindowClass>> classes;
    bool systemClassesRegistered = false;
};

ClassRegistry& registry()
{
    static ClassRegistry instance;
    return instance;
}

void ensureSystemClasses()
{
    ClassRegistry& r = registry();
    if (!r.systemClassesRegistered) {
        // Set before the registration runs, so a lookup made during it does not start it again.
        r.systemClassesRegistered = true;
        registerSystemClasses();
    }
}

// Compares without regard to case; the cast keeps tolower defined for bytes above 0x7F.
bool sameName(const std::string& a, const char* b)
{
    std::size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A class name is a string, an atom given as MAKEINTRESOURCE, or "#number".
ATOM nameAsAtom(LPCSTR name)
{
    // Must come first: such a name is a number in a pointer's place and cannot be read through.
    if (IS_INTRESOURCE(name))
        return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    if (name[0] == '#' && name[1] != '\0') {
        unsigned value = 0;
        for (const char* p = name + 1; *p; ++p) {
            // Testing the value before each further digit keeps it from overflowing: it is at most
            // 65535 * 10 + 9. "#32770" gives 32770; "#70000" gives 0, as does "#12a", and is then
            // compared as an ordinary name.
            if (*p < '0' || *p > '9' || value > 0xFFFF)
                return 0;
            value = value * 10 + static_cast<unsigned>(*p - '0');
        }
        return value <= 0xFFFF ? static_cast<ATOM>(value) : 0;
    }
    return 0;
}

bool matches(const WindowClass& c, LPCSTR name)
{
    if (!name)
        return false;
    // A non-zero atom decides alone. MAKEINTRESOURCE(0) is a null pointer and was refused above,
    // so sameName gets only real strings.
    ATOM atom = nameAsAtom(name);
    if (atom != 0)
        return c.atom == atom;
    return sameName(c.name, name);
}

enum class Scope { Local, Global, System };

WindowClass* find(LPCSTR name, Scope scope, HINSTANCE instance)
{
    for (auto& c : registry().classes) {
        // The scopes do not overlap: system classes are marked global too, so the other two
        // exclude them explicitly. The instance matters only for the local scope.
        bool inScope = scope == Scope::System ? c->system
            : scope == Scope::Global          ? c->global && !c->system
                                              : !c->global && !c->system && c->instance == instance;
        if (inScope && matches(*c, name))
            return c.get();
    }
    return nullptr;
}

WindowClass* findForWindow(HWND window)
{
    Window* w = findWindow(window);
    return w ? w->windowClass : nullptr;
}

// Copies the class and menu names, so the caller's strings need not outlive the call. The atom and
// the system mark are left to the caller to set.
std::unique_ptr<WindowClass> makeClass(const WNDCLASS& wc)
{
    auto c = std::make_unique<WindowClass>();
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    // A negative size counts as none; validClass checks only the upper limit.
    c->classExtraSize = std::max(0, wc.cbClsExtra);
    c->windowExtraSize = std::max(0, wc.cbWndExtra);
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName) {
        c->hasMenu = true;
        if (IS_INTRESOURCE(wc.lpszMenuName))
            c->menuId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wc.lpszMenuName));
        else
            c->menuName = wc.lpszMenuName;
    }
    // Zero-filled, so extra bytes read as 0 until they are set.
    c->classExtra.assign(static_cast<std::size_t>(c->classExtraSize), 0);
    c->global = (wc.style & CS_GLOBALCLASS) != 0;
    return c;
}

// The order matters: the name is read only once it is known to be a pointer and not an atom.
bool validClass(const WNDCLASS* wc)
{
    return wc && wc->lpfnWndProc && wc->lpszClassName && !IS_INTRESOURCE(wc->lpszClassName)
        && wc->lpszClassName[0] != '\0' && wc->cbClsExtra <= kMaxExtraBytes && wc->cbWndExtra <= kMaxExtraBytes;
}

} // namespace

WindowClass* findClass(LPCSTR name, HINSTANCE instance)
{
    ensureSystemClasses();
    if (!name)
        return nullptr;
    // The instance's own class comes first, so a program can register a class under a system
    // class's name and get its own.
    if (WindowClass* c = find(name, Scope::Local, instance))
        return c;
    if (WindowClass* c = find(name, Scope::Global, instance))
        return c;
    return find(name, Scope::System, instance);
}

// Makes no check for a name already taken and does not call ensureSystemClasses, as it is itself
// part of that step.
void registerSystemClass(const WNDCLASS& wc)
{
    auto c = makeClass(wc);
    c->system = true;
    c->global = true;
    c->instance = 0;
    // The dialog, desktop and menu classes are known by number ("#32770").
    ATOM numbered = nameAsAtom(wc.lpszClassName);
    c->atom = numbered != 0 ? numbered : addAtom(c->name);
    registry().classes.push_back(std::move(c));
}

} // namespace platform::detail

using namespace platform::detail;

ATOM RegisterClass(const WNDCLASS* wc)
{
    ensureSystemClasses();
    if (!validClass(wc))
        return 0;
    bool global = (wc->style & CS_GLOBALCLASS) != 0;
    // A name of the instance's own, or of a global class, cannot be taken again;
    // a global class cannot take a system class's name, while a local one can.
    if (find(wc->lpszClassName, Scope::Global, 0)
        || (global && find(wc->lpszClassName, Scope::System, 0))
        || find(wc->lpszClassName, Scope::Local, wc->hInstance))
        return 0;
    // The atom is added only after the conflict checks, so a name refused there adds none.
    ATOM atom = addAtom(wc->lpszClassName);
    if (atom == 0)
        return 0;
    auto c = makeClass(*wc);
    c->atom = atom;
    registry().classes.push_back(std::move(c));
    return atom;
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE instance)
{
    ensureSystemClasses();
    if (!name)
        return FALSE;
    auto& classes = registry().classes;
    WindowClass* c = find(name, Scope::Local, instance);
    if (!c) {
        c = find(name, Scope::Global, instance);
        // A global class is found from any instance but can be removed only by the one that
        // registered it. System classes are in neither scope searched here, so they cannot be
        // removed.
        if (c && c->instance != instance)
            c = nullptr;
    }
    // Windows point at their class, so it must stay while one of them exists.
    if (!c || c->windowCount > 0)
        return FALSE;
    // Erasing the entry frees the class; `c` must not be used afterwards.
    classes.erase(std::find_if(classes.begin(), classes.end(), [c](const auto& p) { return p.get() == c; }));
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASS* out)
{
    ensureSystemClasses();
    if (!name || !out)
        return FALSE;
    // With instance 0 there is no local scope to search, so only global and then system classes
    // are tried. Otherwise findClass has already covered all three.
    WindowClass* c = instance != 0 ? findClass(name, instance) : find(name, Scope::Global, 0);
    if (!c)
        c = find(name, Scope::System, 0);
    if (!c)
        return FALSE;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->classExtraSize;
    out->cbWndExtra = c->windowExtraSize;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // This pointer, when it is a string, and the class name below point into the class record, so
    // they hold only while the class stays registered. An empty menuName means the menu was given
    // by number.
    out->lpszMenuName = !c->hasMenu ? nullptr : c->menuName.empty() ? MAKEINTRESOURCE(c->menuId) : c->menuName.c_str();
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassName(HWND window, LPSTR buffer, int size)
{
    WindowClass* c = findForWindow(window);
    if (!c || !buffer || size <= 0)
        return 0;
    // The size includes the NUL: with a size of 4, "Button" is cut to "But" and 3 is returned.
    int length = std::min(static_cast<int>(c->name.size()), size - 1);
    std::memcpy(buffer, c->name.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

namespace {

bool extraRange(const WindowClass& c, int index, int size)
{
    // Subtracting from the class's size, rather than adding to the index, avoids overflow for a
    // huge index. With 4 extra bytes a word fits at 0 to 2 and a long only at 0; with none, the
    // limit is negative and nothing fits.
    return index >= 0 && index <= c.classExtraSize - size;
}

} // namespace

WORD GetClassWord(HWND window, int index)
{
    WindowClass* c = findForWindow(window);
    if (!c)
        return 0;
    // The GCW_ indexes are negative, so they cannot clash with offsets into the extra bytes, which
    // start at 0.
    switch (index) {
    case GCW_HBRBACKGROUND:
        return c->background;
    case GCW_HCURSOR:
        return c->cursor;
    case GCW_HICON:
        return c->icon;
    case GCW_HMODULE:
        return c->instance;
    case GCW_CBWNDEXTRA:
        return static_cast<WORD>(c->windowExtraSize);
    case GCW_CBCLSEXTRA:
        return static_cast<WORD>(c->classExtraSize);
    case GCW_STYLE:
        return static_cast<WORD>(c->style);
    case GCW_ATOM:
        return c->atom;
    default:
        break;
    }
    if (!extraRange(*c, index, 2))
        return 0;
    WORD value = 0;
    // Copied bytewise because the index may be odd, where a direct WORD read would be misaligned.
    std::memcpy(&value, c->classExtra.data() + index, sizeof value);
    return value;
}

WORD SetClassWord(HWND window, int index, WORD value)
{
    WindowClass* c = findForWindow(window);
    if (!c)
        return 0;
    // Read before the switch changes anything, since the old value is what the caller gets back.
    WORD previous = GetClassWord(window, index);
    switch (index) {
    case GCW_HBRBACKGROUND:
        c->background = value;
        return previous;
    case GCW_HCURSOR:
        c->cursor = value;
        return previous;
    case GCW_HICON:
        c->icon = value;
        return previous;
    case GCW_STYLE:
        // The class stays local or global as it was registered.
        c->style = value;
        return previous;
    default:
        break;
    }
    // Fields without a case above, such as GCW_ATOM and GCW_CBCLSEXTRA, end here; their negative
    // index is refused, so they stay unchanged and 0 is returned.
    if (!extraRange(*c, index, 2))
        return 0;
    std::memcpy(c->classExtra.data() + index, &value, sizeof value);
    return previous;
}

// Reads only the extra bytes: a negative index gives 0, and so does one with fewer than 4 bytes
// left after it.
LONG GetClassLong(HWND window, int index)
{
    WindowClass* c = findForWindow(window);
    if (!c || !extraRange(*c, index, 4))
        return 0;
    LONG value = 0;
    std::memcpy(&value, c->classExtra.data() + index, sizeof value);
    return value;
}

LONG SetClassLong(HWND window, int index, LONG value)
{
    WindowClass* c = findForWindow(window);
    if (!c || !extraRange(*c, index, 4))
        return 0;
    // Taken before the copy overwrites it. A returned 0 may be the old value or a refusal.
    LONG previous = GetClassLong(window, index);
    std::memcpy(c->classExtra.data() + index, &value, sizeof value);
    return previous;
}
