// Runs one of the build's tools on files in a scratch folder.
#pragma once

#include "tests/support/scratch_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
    int status = -1;
    std::string errors;
};

// A scratch folder that can also run the build's tools on its files.
class ScratchFolder : public scratch::ScratchFolder {
public:
    using scratch::ScratchFolder::ScratchFolder;

    // Runs `tool` from the build's bin folder with `arguments` (quoted by the
    // caller where needed); its standard error is captured.
    ToolRun run(const std::string& tool, const std::string& arguments) const
    {
        std::filesystem::path errors = file("stderr.txt");
        std::string command = "'" + (std::filesystem::path(MA_BIN_DIR) / tool).string() + "' " + arguments + " 2>'" + errors.string() + "'";
        int raw = std::system(command.c_str());
        ToolRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(errors);
        result.errors.assign(std::istreambuf_iterator<char>(in), {});
        return result;
    }

};

} // namespace tool_test
