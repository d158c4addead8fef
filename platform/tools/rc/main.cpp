// zrc: compiles a resource script into a .RES file.
//
//   zrc [-I folder]... script.rc -o output.res
//
// An #include not found beside the including file is looked for in the -I
// folders, in the order given.
//
// Errors go to standard error as "file:line: error: message"; the output is
// written only when the whole script compiled.

#include "platform/tools/rc/compiler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    std::string input;
    std::string output;
    std::vector<std::filesystem::path> includeFolders;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "-I" && i + 1 < argc)
            includeFolders.emplace_back(argv[++i]);
        else if (input.empty() && !arg.empty() && arg[0] != '-')
            input = arg;
        else {
            std::cerr << "usage: zrc [-I folder]... script.rc -o output.res\n";
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::cerr << "usage: zrc [-I folder]... script.rc -o output.res\n";
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = rc::writeResFile(rc::compileScript(input, std::move(includeFolders)));
    } catch (const rc::CompileError& error) {
        std::cerr << error.where.file << ":" << error.where.line << ": error: " << error.what() << "\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed write leaves no
    // half-written output for the build to pick up.
    std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << temporary << ": error: cannot write\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": error: cannot write\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
