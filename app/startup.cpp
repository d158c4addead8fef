#include "app/startup.h"

#include "platform/user/window.h"

#include <clocale>
#include <filesystem>

// Only the numeric category is taken from the environment (LC_ALL, LC_NUMERIC
// or LANG, as setlocale ranks them): the decimal point is all that is read of
// it, and loading every category read a dozen locale files at each start.
char localeDecimalSeparator()
{
    std::setlocale(LC_NUMERIC, "");
    const char* point = std::localeconv()->decimal_point;
    char separator = point && point[0] && !point[1] ? point[0] : '.';
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

std::string pluginFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return ".";
    const std::filesystem::path beside = self.parent_path();
    const std::filesystem::path installed = beside / MA_PRIVATE_DIR_FROM_BIN;
    if (!std::filesystem::exists(beside / "analysis.zlx", error)
        && std::filesystem::exists(installed / "analysis.zlx", error))
        return installed.lexically_normal().string();
    return beside.string();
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
