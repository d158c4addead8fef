/*
 * Starts from the running program's own location, which Linux gives as the link /proc/self/exe, or
 * falls back to the current folder.
 */
#include "app/plugin_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string defaultPluginDir()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return ".";
    const fs::path beside = self.parent_path();
    const fs::path installed = beside / MA_PRIVATE_DIR_FROM_BIN;
    // The program's own folder wins when both hold the plug-in, and is also the answer when
    // neither does.
    if (!fs::exists(beside / "analysis.zlx", error) && fs::exists(installed / "analysis.zlx", error))
        return installed.lexically_normal().string();
    return beside.string();
}
