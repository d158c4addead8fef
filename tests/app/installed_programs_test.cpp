// The installation as `make install` makes it, put in a scratch DESTDIR: the
// installed programs run from there and find their libraries and plug-in
// from their own place; the manual pages render and list every option the
// programs' help lists; the desktop entry is valid; the completion offers the
// options.

#include "tests/support/cli_runner.h"
#include "tests/support/installed_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installed::CommandRun;
using installed::quoted;
using installed::runCommand;

const fs::path kDataDir = MA_TEST_DATA_DIR;
const fs::path kSourceDir = MA_SOURCE_DIR;
const fs::path kBinDir = MA_BIN_DIR;

class InstalledProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string failure = tree_.install();
        ASSERT_EQ(failure, "") << "the installation failed";
    }

    installed::InstalledTree tree_;
    cli::ScratchDir scratch_;
};

TEST_F(InstalledProgramsTest, RunFromTheirOwnPlace)
{
    const std::string sample = (kDataDir / "sample.avi").string();
    cli::CliSetup setup;
    setup.program = tree_.under("bin/movie-analysis");
    cli::CliRun report = cli::runCli({ sample }, scratch_, setup);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, cli::readFile(kDataDir / "sample.report.txt"));

    cli::CliRun json = cli::runCli({ "--json", sample }, scratch_, setup);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, cli::runCli({ "--json", sample }, scratch_).out);
}

// Every shared library and module the build makes is in the private folder,
// and no installed file points back into the build. A file that needs one of
// those libraries finds it from its own place; one that needs none searches
// no folder (the loader would try it first for every library it opens).
TEST_F(InstalledProgramsTest, HoldEveryLibraryOfTheBuildAndNoPathOfIt)
{
    const fs::path privateDir = tree_.under("lib/movie-analysis");
    std::vector<fs::path> elfFiles { tree_.under("bin/movie-analysis") };
    if (fs::exists(kBinDir / "movie-analysis-desktop"))
        elfFiles.push_back(tree_.under("bin/movie-analysis-desktop"));
    std::vector<std::string> privateLibraries;
    for (const fs::directory_entry& entry : fs::directory_iterator(kBinDir)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".so") || name.ends_with(".zlx")) {
            EXPECT_TRUE(fs::exists(privateDir / name)) << name << " is not installed";
            elfFiles.push_back(privateDir / name);
            privateLibraries.push_back(name);
        }
    }
    for (const fs::path& file : elfFiles) {
        ASSERT_TRUE(fs::exists(file)) << file;
        CommandRun dynamic = runCommand("readelf -d " + quoted(file.string()), scratch_);
        ASSERT_EQ(dynamic.status, 0) << dynamic.err;
        EXPECT_EQ(dynamic.out.find(MA_BUILD_DIR), std::string::npos) << file << "\n" << dynamic.out;
        const bool needsPrivateLibrary = std::any_of(privateLibraries.begin(), privateLibraries.end(),
            [&](const std::string& name) { return dynamic.out.find("Shared library: [" + name + "]") != std::string::npos; });
        if (needsPrivateLibrary)
            EXPECT_NE(dynamic.out.find("$ORIGIN"), std::string::npos) << file << "\n" << dynamic.out;
        else
            EXPECT_EQ(dynamic.out.find("PATH)"), std::string::npos) << file << "\n" << dynamic.out;
    }
}

TEST_F(InstalledProgramsTest, ManualPagesRenderWithoutWarnings)
{
    for (const char* page : { "movie-analysis.1", "movie-analysis-desktop.1" }) {
        const fs::path file = tree_.under(std::string("share/man/man1/") + page);
        CommandRun man = runCommand("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + quoted(file.string()), scratch_);
        EXPECT_EQ(man.status, 0) << page;
        EXPECT_EQ(man.err, "") << page;
        EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos) << page;
        EXPECT_NE(man.out.find("EXAMPLES"), std::string::npos) << page;
    }
}

TEST_F(InstalledProgramsTest, DesktopEntryIsValidAndNamesWhatIsInstalled)
{
    const fs::path entry = tree_.under("share/applications/movie-analysis-desktop.desktop");
    ASSERT_TRUE(fs::exists(entry));
    CommandRun validate = runCommand("desktop-file-validate " + quoted(entry.string()), scratch_);
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
    EXPECT_EQ(validate.out + validate.err, "");
    const std::string text = cli::readFile(entry);
    EXPECT_NE(text.find("\nExec=movie-analysis-desktop %F\n"), std::string::npos);
    EXPECT_NE(text.find("\nMimeType=video/x-msvideo;video/avi;video/msvideo;\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(tree_.under("bin/movie-analysis-desktop")));
    EXPECT_TRUE(fs::exists(tree_.under("share/icons/hicolor/scalable/apps/movie-analysis.svg")));
}

// make uninstall takes away what the install put there, and nothing else.
TEST_F(InstalledProgramsTest, UninstallRemovesWhatWasInstalledAndNothingElse)
{
    const fs::path foreign = tree_.under("bin/someone-elses-tool");
    cli::writeFile(foreign, "#!/bin/sh\n");
    CommandRun uninstall = runCommand("make -s -C " + quoted(kSourceDir.string()) + " uninstall BUILD=" + quoted(MA_BUILD_DIR)
                                          + " DESTDIR=" + quoted(tree_.path().string()),
                                      scratch_);
    ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree_.path())) {
        if (!entry.is_directory())
            left.push_back(entry.path().lexically_relative(tree_.path()).string());
    }
    EXPECT_EQ(left, std::vector<std::string> { "usr/local/bin/someone-elses-tool" });
    EXPECT_FALSE(fs::exists(tree_.under("lib/movie-analysis")));
}

// The options a program's --help lists: the words starting with - on its
// lines that start with an option.
std::set<std::string> helpOptions(const std::string& help)
{
    std::set<std::string> options;
    std::istringstream in(help);
    const std::regex optionLine("^ +-");
    const std::regex option("(^|[ ,])(--?[A-Za-z][A-Za-z0-9-]*)");
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, optionLine))
            continue;
        const std::string head = line.substr(0, line.find("  ", line.find_first_not_of(' ')));
        for (std::sregex_iterator it(head.begin(), head.end(), option), end; it != end; ++it)
            options.insert((*it)[2]);
    }
    return options;
}

// The options a manual page lists: the words starting with - in the tags of
// the items (the line after each .TP) of its OPTIONS section, \- read as -.
std::set<std::string> manualOptions(const std::string& page)
{
    std::set<std::string> options;
    std::istringstream in(page);
    const std::regex option("(^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*)");
    bool inOptions = false;
    bool tag = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".SH "))
            inOptions = line == ".SH OPTIONS";
        if (tag && inOptions) {
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), " ");
            for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
                options.insert((*it)[2]);
        }
        tag = line.starts_with(".TP");
    }
    return options;
}

// An option added to a program and not to its manual page fails here.
TEST(ManualPagesTest, ListEveryOptionTheHelpLists)
{
    cli::ScratchDir scratch;
    for (const char* program : { "movie-analysis", "movie-analysis-desktop" }) {
        if (!fs::exists(kBinDir / program))
            continue;
        CommandRun help = runCommand(quoted((kBinDir / program).string()) + " --help", scratch);
        ASSERT_EQ(help.status, 0) << program;
        const std::set<std::string> listed = helpOptions(help.out);
        EXPECT_TRUE(listed.contains("--help") && listed.contains("--version")) << help.out;
        const std::set<std::string> documented
            = manualOptions(cli::readFile(kSourceDir / "dist/man" / (std::string(program) + ".1")));
        std::vector<std::string> missing;
        std::set_difference(listed.begin(), listed.end(), documented.begin(), documented.end(),
                            std::back_inserter(missing));
        EXPECT_TRUE(missing.empty()) << program << "(1) does not describe: " << ::testing::PrintToString(missing);
    }
}

// The completion reads the options from the installed program's own help.
TEST_F(InstalledProgramsTest, CompletionOffersTheOptionsOfTheHelp)
{
    for (const char* program : { "movie-analysis", "movie-analysis-desktop" }) {
        const fs::path installedProgram = tree_.under(std::string("bin/") + program);
        if (!fs::exists(installedProgram))
            continue;
        const std::string script = "source " + quoted(tree_.under(std::string("share/bash-completion/completions/") + program).string())
            + "; COMP_WORDS=(" + quoted(installedProgram.string()) + " --); COMP_CWORD=1; _movie_analysis "
            + quoted(installedProgram.string()) + " -- x; printf '%s\\n' \"${COMPREPLY[@]}\"";
        CommandRun completion = runCommand("bash -c " + quoted(script), scratch_);
        ASSERT_EQ(completion.status, 0) << completion.err;
        CommandRun help = runCommand(quoted(installedProgram.string()) + " --help", scratch_);
        std::set<std::string> offered;
        std::istringstream in(completion.out);
        for (std::string word; in >> word;)
            offered.insert(word);
        std::set<std::string> longOptions;
        for (const std::string& option : helpOptions(help.out)) {
            if (option.starts_with("--"))
                longOptions.insert(option);
        }
        EXPECT_EQ(offered, longOptions) << program;
    }
}

} // namespace
