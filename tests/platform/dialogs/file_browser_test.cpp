/*
 * Checks the file browser's rules without opening a dialog: matching names against filters,
 * listing a folder, following a folder entry and reading what a typed name means. The filter cases
 * are a plain table; the other tests work in a scratch folder that SetUp fills for each of them.
 * Expected paths are built from the folder's normalized form, because the results carry no "."
 * parts or trailing slash.
 */
#include "platform/dialogs/file_browser.h"

#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::TypedNameKind;

struct FilterCase {
    // The whole name has to fit one of the patterns, which are separated by semicolons.
    const char* name;
    const char* patterns;
    bool matches;
};

TEST(FileBrowserTest, FiltersMatchByPatternIgnoringCase)
{
    // Blanks around a pattern do not count, and a list with no pattern in it matches nothing,
    // while "*" takes even the empty name. The last row has eight stars before a "c" the name
    // lacks; a matcher that tried every way to split the name would take very long to say no.
    const FilterCase cases[] = {
        { "movie.avi", "*.avi", true },
        { "MOVIE.AVI", "*.avi", true },
        { "movie.avi.txt", "*.avi", false },
        { "report.txt", "*.avi;*.txt", true },
        { "report.txt", "*.avi; *.txt ", true },
        { "a.avi", "?.avi", true },
        { "ab.avi", "?.avi", false },
        { "anything", "*", true },
        { "", "*", true },
        { "x.avi", "", false },
        { "x.avi", ";;", false },
        { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false },
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(platform::matchesFileFilter(c.name, c.patterns), c.matches) << c.name << " / " << c.patterns;
}

class FileBrowserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ".hidden.avi" fits "*.avi" and ".git" is a real folder, so their absence from the
        // expected lists shows that dot names are left out.
        for (const char* name : { "b.avi", "A.AVI", "notes.txt", ".hidden.avi" })
            std::ofstream(folder_.path() / name) << "x";
        for (const char* name : { "sub", "Other", ".git" })
            fs::create_directory(folder_.path() / name);
    }
    std::string folder() const { return folder_.path().string(); }

    scratch::ScratchFolder folder_ { "file_browser_test" };
};

TEST_F(FileBrowserFolderTest, AListingHasTheMovesFirstThenSortedFoldersAndTheMatchingFiles)
{
    platform::FolderListing listing = platform::listFolder(folder() + "/./", "*.avi");
    EXPECT_EQ(listing.folder, fs::path(folder()).lexically_normal().string());
    // The filter applies to files only: "sub/" is listed under "*.avi". The slash tells real
    // folders from the two moves.
    EXPECT_EQ(listing.folders, (std::vector<std::string> { "..", "~", "Other/", "sub/" }));
    EXPECT_EQ(listing.files, (std::vector<std::string> { "A.AVI", "b.avi" }));
    EXPECT_EQ(platform::listFolder(folder(), "*.txt").files, std::vector<std::string> { "notes.txt" });

    // The root has nowhere up to go; a folder that is not there lists only the moves.
    EXPECT_EQ(platform::listFolder("/", "*").folders.front(), "~");
    platform::FolderListing missing = platform::listFolder(folder() + "/none", "*");
    EXPECT_EQ(missing.folders, (std::vector<std::string> { "..", "~" }));
    EXPECT_TRUE(missing.files.empty());
}

TEST_F(FileBrowserFolderTest, FolderEntriesLeadUpHomeAndDown)
{
    std::string here = fs::path(folder()).lexically_normal().string();
    EXPECT_EQ(platform::enterFolder(here, "sub/"), here + "/sub");
    EXPECT_EQ(platform::enterFolder(here + "/sub", ".."), here);
    EXPECT_EQ(platform::enterFolder("/", ".."), "/");
    EXPECT_EQ(platform::enterFolder(here, "~"), platform::homeFolder());
}

TEST_F(FileBrowserFolderTest, ATypedNameIsAFolderAFilterOrAFile)
{
    std::string here = fs::path(folder()).lexically_normal().string();
    std::string home = platform::homeFolder();
    struct Case {
        std::string typed;
        TypedNameKind kind;
        std::string text;
    };
    // An existing folder is a Folder, a name with a wildcard is a Filter kept as typed, and other
    // names are a File whether or not it exists. Blanks around the name are dropped, and file
    // paths are normalized, so "sub/../new" becomes "new" in the current folder.
    const std::vector<Case> cases = {
        { "", TypedNameKind::Nothing, "" },
        { "   ", TypedNameKind::Nothing, "" },
        { "sub", TypedNameKind::Folder, here + "/sub" },
        { " sub/ ", TypedNameKind::Folder, here + "/sub" },
        { "..", TypedNameKind::Folder, fs::path(here).parent_path().string() },
        { "~", TypedNameKind::Folder, home },
        { here, TypedNameKind::Folder, here },
        { "*.txt", TypedNameKind::Filter, "*.txt" },
        { "sub/*.avi;*.txt", TypedNameKind::Filter, "sub/*.avi;*.txt" },
        { "b.avi", TypedNameKind::File, here + "/b.avi" },
        { "new.avi", TypedNameKind::File, here + "/new.avi" },
        { "sub/../new", TypedNameKind::File, here + "/new" },
        { "/no/such/x.avi", TypedNameKind::File, "/no/such/x.avi" },
        { "~/x.avi", TypedNameKind::File, (fs::path(home) / "x.avi").lexically_normal().string() },
    };
    for (const Case& c : cases) {
        platform::TypedName meaning = platform::interpretTypedName(here, c.typed);
        EXPECT_EQ(meaning.kind, c.kind) << "'" << c.typed << "'";
        EXPECT_EQ(meaning.text, c.text) << "'" << c.typed << "'";
    }
}

} // namespace
