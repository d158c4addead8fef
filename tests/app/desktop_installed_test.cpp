// The desktop program as `make install` installs it, run from a scratch
// DESTDIR under an X server of its own: it finds its libraries and the
// plug-in from its own place and analyses the movie it is given.

#include "tests/support/desktop_fixture.h"
#include "tests/support/installed_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DesktopInstalledTest : public xsession::DesktopFixture {
protected:
    DesktopInstalledTest()
        : DesktopFixture(1064, 808)
    {
    }

    installed::InstalledTree tree_;
};

TEST_F(DesktopInstalledTest, AnalysesTheMovieItIsGiven)
{
    ASSERT_EQ(tree_.install(), "") << "the installation failed";
    xsession::Desktop& desktop = launch({ "--size", "1024x768", "--scale", "1", std::string(MA_TEST_DATA_DIR) + "/sample.avi" },
                                        {}, tree_.under("bin/movie-analysis-desktop"));
    ASSERT_TRUE(desktop.waitForText("ZLAnalyze \"Analysis of sample.avi\"")) << desktop.errors();
    ASSERT_TRUE(desktop.waitForText("Button \"Data Rate...\"")) << desktop.state();
    closeAndCheck(desktop);
}

} // namespace
