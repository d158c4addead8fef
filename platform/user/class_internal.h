// Window class records, shared by the window manager's source files.
#pragma once

#include "platform/user/class.h"

#include <string>
#include <vector>

namespace platform::detail {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtraSize = 0;
    int windowExtraSize = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    // The menu the class names, by name or (menuName empty) by number.
    std::string menuName;
    WORD menuId = 0;
    bool hasMenu = false;
    std::vector<BYTE> classExtra;
    bool system = false;
    bool global = false;
    int windowCount = 0;
};

// The class CreateWindow uses for the name and instance: the instance's own
// class, else a global one, else the system's.
WindowClass* findClass(LPCSTR name, HINSTANCE instance);
// For the system's classes, which the platform registers (class_system.cpp).
void registerSystemClass(const WNDCLASS& windowClass);
void registerSystemClasses();

} // namespace platform::detail
