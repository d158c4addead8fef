#include "app/startup.h"

#include "platform/user/window.h"

#include <clocale>
#include <filesystem>

char localeDecimalSeparator()
{
    std::setlocale(LC_ALL, "");
    const char* point = std::localeconv()->decimal_point;
    char separator = point && point[0] && !point[1] ? point[0] : '.';
    std::setlocale(LC_ALL, "C");
    return separator;
}

std::string programFolder()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

void pumpMessages()
{
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            continue;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}
