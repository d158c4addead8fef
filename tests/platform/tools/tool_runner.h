// Runs one of the build's tools on files in a scratch folder.
#pragma once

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

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& contents) const
    {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out << contents;
    }

    std::vector<std::uint8_t> read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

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

private:
    std::filesystem::path path_;
};

} // namespace tool_test
