// Every #include "…" of the tree points down: platform <- host <- the plug-in's
// layers (plugin/module <- movie <- stats <- check <- report <- graph <- print <- window) <- app,
// and inside platform/ and the plug-in each folder includes only
// the folders below it. Tests, benchmarks and fuzz targets may include anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Layers by the first folders of a path; the longest prefix wins. Files that
// match no layer (generated sources, the build) are not checked.
const std::vector<std::pair<std::string, std::string>> kLayerOfPrefix = {
    {"platform/types.h", "platform/types"},
    {"platform/live_objects.", "platform/census"},
    {"platform/kernel/", "platform/kernel"},
    {"platform/mmsystem/", "platform/mmsystem"},
    {"platform/gdi/", "platform/gdi"},
    {"platform/user/", "platform/user"},
    {"platform/controls/", "platform/controls"},
    {"platform/print/", "platform/print"},
    {"platform/dialogs/", "platform/dialogs"},
    {"platform/tools/", "platform/tools"},
    {"host/", "host"},
    {"plugin/module/", "plugin/module"},
    {"plugin/movie/", "plugin/movie"},
    {"plugin/stats/", "plugin/stats"},
    {"plugin/check/", "plugin/check"},
    {"plugin/report/", "plugin/report"},
    {"plugin/graph/", "plugin/graph"},
    {"plugin/print/", "plugin/print"},
    {"plugin/window/", "plugin/window"},
    {"app/", "app"},
    {"tests/", "free"},
    {"bench/", "free"},
    {"fuzz/", "free"},
};

// What each layer may include besides itself, written out whole rather than
// derived, so that a change of the order is a visible change of this table.
const std::map<std::string, std::set<std::string>> kMayInclude = [] {
    // Each set starts as a copy of a lower one and adds its own folder, so a layer inherits what
    // that one may include. The chain forks inside platform/: print grows from gdi and so may not
    // include user or controls, mmsystem grows from kernel and may not include gdi, and dialogs
    // joins the controls and print branches.
    const std::set<std::string> kernel = {"platform/types", "platform/kernel"};
    std::set<std::string> gdi = kernel;
    gdi.insert("platform/gdi");
    std::set<std::string> user = gdi;
    user.insert("platform/user");
    std::set<std::string> controls = user;
    controls.insert("platform/controls");
    std::set<std::string> print = gdi;
    print.insert("platform/print");
    std::set<std::string> dialogs = controls;
    dialogs.insert({"platform/print", "platform/dialogs"});
    std::set<std::string> mmsystem = kernel;
    mmsystem.insert("platform/mmsystem");
    // What the host may see of platform/. The tools folder is not put in, so an include of it from
    // the host, the plug-in or the app is reported.
    std::set<std::string> platform = dialogs;
    platform.insert({"platform/mmsystem", "platform/census"});
    std::set<std::string> host = platform;
    host.insert("host");
    std::set<std::string> module = host;
    module.insert("plugin/module");
    std::set<std::string> movie = module;
    movie.insert("plugin/movie");
    std::set<std::string> stats = movie;
    stats.insert("plugin/stats");
    std::set<std::string> check = stats;
    check.insert("plugin/check");
    std::set<std::string> report = check;
    report.insert("plugin/report");
    std::set<std::string> graph = report;
    graph.insert("plugin/graph");
    std::set<std::string> printing = graph;
    printing.insert("plugin/print");
    std::set<std::string> window = printing;
    window.insert("plugin/window");
    std::set<std::string> app = window;
    app.insert("app");
    // Each row lists its own layer, because includes within one folder are looked up here too. The
    // census row gets the whole platform set, but no lower folder gets the census:
    // live_objects.cpp may include dialogs/dialog.h, while gdi/dc.cpp may not include
    // live_objects.h.
    return std::map<std::string, std::set<std::string>> {
        {"platform/types", {"platform/types"}},
        {"platform/kernel", kernel},
        {"platform/mmsystem", mmsystem},
        {"platform/gdi", gdi},
        {"platform/user", user},
        {"platform/controls", controls},
        {"platform/print", print},
        {"platform/dialogs", dialogs},
        {"platform/census", platform},
        {"platform/tools", {"platform/types", "platform/kernel", "platform/tools"}},
        {"host", host},
        {"plugin/module", module},
        {"plugin/movie", movie},
        {"plugin/stats", stats},
        {"plugin/check", check},
        {"plugin/report", report},
        {"plugin/graph", graph},
        {"plugin/print", printing},
        {"plugin/window", window},
        {"app", app},
    };
}();

// Expects a path relative to the root with forward slashes and gives an empty string when no
// prefix matches. Prefixes are compared as plain text, so the slash that ends "host/" keeps a
// folder such as "hosting" out.
std::string layerOf(const std::string& path)
{
    std::string best;
    std::size_t bestLength = 0;
    for (const auto& [prefix, layer] : kLayerOfPrefix) {
        // Asking for a strictly longer prefix makes the result independent of the table's order: a
        // more exact entry wins wherever it stands.
        if (path.starts_with(prefix) && prefix.size() > bestLength) {
            best = layer;
            bestLength = prefix.size();
        }
    }
    return best;
}

bool mayInclude(const std::string& from, const std::string& to)
{
    const std::string fromLayer = layerOf(from);
    const std::string toLayer = layerOf(to);
    // An unknown layer passes on either side, but "free" passes only as the including side. A host
    // file that includes something from tests/ goes on to the table, where no set holds "free",
    // and is refused.
    if (fromLayer.empty() || toLayer.empty() || fromLayer == "free")
        return true;
    const auto allowed = kMayInclude.find(fromLayer);
    // A layer without a row in kMayInclude is refused every known layer, even itself, so a new
    // layer needs an entry in both tables.
    return allowed != kMayInclude.end() && allowed->second.contains(toLayer);
}

// One include that was found. Both paths are relative to the root with forward slashes, the form
// layerOf matches, and the line counts from 1.
struct Edge {
    std::string from;
    std::string to;
    int line;
};

bool isSource(const fs::path& path)
{
    // The suffix is compared with its dot and by case. This limits only which files are read; a
    // target of another suffix is still judged.
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".rc";
}

// Every quoted include of the files below root, as paths relative to root
// (an include is read from the root first, then beside the including file).
std::vector<Edge> includesBelow(const fs::path& root)
{
    // Anchored at the start of the line, so an include behind // is not taken, while blanks on
    // both sides of the # are accepted. Names in angle brackets do not match. Group 1 is the path
    // between the quotes.
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Edge> edges;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with("build") || name.starts_with(".") || name == "out")) {
            // Without this call the next ++it would descend into the folder, since continue passes
            // over the entry but not its contents. The name counts at any depth, so a nested
            // "build-debug" is left out as well.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path()))
            continue;
        const std::string from = fs::relative(it->path(), root).generic_string();
        std::ifstream in(it->path());
        std::string text;
        int lineNumber = 0;
        while (std::getline(in, text)) {
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(text, match, kInclude))
                continue;
            fs::path target = root / match[1].str();
            if (!fs::exists(target))
                target = it->path().parent_path() / match[1].str();
            // A name found neither below the root nor beside the including file, such as a header
            // generated elsewhere, gives no edge and so cannot fail the check.
            if (!fs::exists(target))
                continue;
            // Resolving the target folds ".." away: "../user/window.h" in platform/gdi/dc.cpp
            // becomes "platform/user/window.h", which has a layer. The raw text would match no
            // prefix and pass.
            edges.push_back({from, fs::relative(fs::weakly_canonical(target), fs::weakly_canonical(root)).generic_string(),
                lineNumber});
        }
    }
    return edges;
}

std::vector<std::string> wrongIncludes(const fs::path& root)
{
    std::vector<std::string> wrong;
    for (const Edge& edge : includesBelow(root)) {
        if (!mayInclude(edge.from, edge.to))
            wrong.push_back(edge.from + ":" + std::to_string(edge.line) + " includes " + edge.to);
    }
    std::sort(wrong.begin(), wrong.end());
    return wrong;
}

struct RuleCase {
    const char* from;
    const char* to;
    bool allowed;
};

TEST(IncludeDirection, RulesOfTheLayers)
{
    // Only the paths' text is judged, so the files named here need not exist. Most layers appear
    // with a target they may include and one just above them that they may not.
    const RuleCase cases[] = {
        {"platform/kernel/file.cpp", "platform/types.h", true},
        {"platform/kernel/file.cpp", "platform/gdi/dc.h", false},
        {"platform/mmsystem/mmio.cpp", "platform/kernel/file.h", true},
        {"platform/mmsystem/acm.cpp", "platform/gdi/dc.h", false},
        {"platform/gdi/dc.cpp", "platform/kernel/fault_log.h", true},
        {"platform/gdi/dc.cpp", "platform/user/window.h", false},
        {"platform/user/window.cpp", "platform/gdi/gdi.h", true},
        {"platform/user/window.cpp", "platform/controls/edit.h", false},
        {"platform/controls/edit.cpp", "platform/user/window.h", true},
        {"platform/controls/edit.cpp", "platform/dialogs/dialog.h", false},
        {"platform/print/printer.cpp", "platform/gdi/surface.h", true},
        {"platform/print/printer.cpp", "platform/dialogs/print_dialog.h", false},
        {"platform/dialogs/print_dialog.cpp", "platform/print/printer.h", true},
        {"platform/live_objects.cpp", "platform/dialogs/dialog.h", true},
        {"platform/gdi/dc.cpp", "platform/live_objects.h", false},
        {"platform/kernel/file.cpp", "host/zelminfo.h", false},
        {"host/files.cpp", "platform/kernel/file.h", true},
        {"host/files.cpp", "plugin/module/module.h", false},
        {"plugin/module/module.cpp", "host/zelminfo.h", true},
        {"plugin/module/module.cpp", "plugin/movie/movie_record.h", false},
        {"plugin/movie/read_movie.cpp", "plugin/module/module.h", true},
        {"plugin/movie/read_movie.cpp", "plugin/report/number_format.h", false},
        {"plugin/check/check_movie.cpp", "plugin/movie/block_reader.h", true},
        {"plugin/check/check_movie.cpp", "plugin/report/number_format.h", false},
        {"plugin/report/compose_report.cpp", "plugin/check/findings.h", true},
        {"plugin/report/compose_report.cpp", "plugin/movie/index_stats.h", true},
        {"plugin/report/compose_report.cpp", "plugin/graph/rate_series.h", false},
        {"plugin/graph/rate_graph.cpp", "plugin/report/number_format.h", true},
        {"plugin/graph/rate_graph.cpp", "plugin/print/print_graph.h", false},
        {"plugin/graph/rate_graph.cpp", "plugin/window/analysis_window.h", false},
        {"plugin/print/print_graph.cpp", "plugin/graph/rate_graph.h", true},
        {"plugin/print/print_graph.cpp", "plugin/window/graph_dialog.h", false},
        {"plugin/window/graph_dialog.cpp", "plugin/print/print_graph.h", true},
        {"plugin/window/entry_points.cpp", "app/text_output.h", false},
        {"app/movie_analysis.cpp", "plugin/module/resource_ids.h", true},
        {"tests/app/any_test.cpp", "app/text_output.h", true},
        {"fuzz/analysis_target.h", "plugin/window/entry_points.cpp", true},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(mayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(IncludeDirection, EveryIncludeOfTheTreePointsDown)
{
    // MA_SOURCE_DIR has to be the root that the prefixes of kLayerOfPrefix start from; from
    // another folder the paths would match no layer and pass. A folder that does not exist makes
    // the iterator throw, which fails the test.
    const std::vector<std::string> wrong = wrongIncludes(MA_SOURCE_DIR);
    std::string list;
    for (const std::string& line : wrong)
        list += "  " + line + "\n";
    EXPECT_TRUE(wrong.empty()) << "includes against the layers' order:\n" << list;
}

TEST(IncludeDirection, APlantedWrongIncludeIsFound)
{
    // The process id keeps test processes that run at the same time out of each other's tree, and
    // remove_all clears what an earlier process with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("include_direction_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "platform/gdi");
    fs::create_directories(root / "platform/user");
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before the scan reads them.
    std::ofstream(root / "platform/user/window.h") << "#pragma once\n";
    std::ofstream(root / "platform/gdi/dc.h") << "#pragma once\n";
    std::ofstream(root / "platform/gdi/dc.cpp") << "#include \"platform/gdi/dc.h\"\n\n  #  include \"platform/user/window.h\"\n";
    const std::vector<std::string> wrong = wrongIncludes(root);
    fs::remove_all(root);
    EXPECT_EQ(wrong, std::vector<std::string> {"platform/gdi/dc.cpp:3 includes platform/user/window.h"});
}

} // namespace
