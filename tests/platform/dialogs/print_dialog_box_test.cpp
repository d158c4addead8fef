/*
 * Drives the live print dialog and the setup dialog opened from it, and checks what ends up in the
 * caller's PrinterSetup. OK stores the file and the quality, but only when the quality is in
 * range. What was accepted in the setup dialog stays even when the print dialog is then cancelled,
 * so a false result does not mean an unchanged setup.
 */
#include "platform/dialogs/print_dialog_box.h"

#include "tests/platform/dialogs/dialog_script.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dialog_script;

class PrintDialogBoxTest : public SystemDialogTest {
protected:
    scratch::ScratchFolder folder_ { "print_dialog_test" };
};

TEST_F(PrintDialogBoxTest, OkTakesTheFileAndTheQualityAndRefusesABadQuality)
{
    platform::PrinterSetup setup;
    std::string pdf = (folder_.path() / "out.pdf").string();
    std::string told;
    then([&](HWND dialog) {
        SetDlgItemText(dialog, platform::kPrintFileField, pdf.c_str());
        // 20 is below the lowest quality of 36, so Enter brings up the message box and the dialog
        // stays open.
        SetDlgItemText(dialog, platform::kPrintQualityField, "20");
        platform::postKey(VK_RETURN);
    });
    then([&](HWND box) {
        told = textOf(GetDlgItem(box, 0xFFFF));
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        // Only the quality is typed again; the check of outputPath below shows that the file name
        // outlived the refusal.
        SetDlgItemText(dialog, platform::kPrintQualityField, "600");
        platform::postKey(VK_RETURN);
    });
    EXPECT_TRUE(platform::runPrintDialog(owner, setup));
    EXPECT_EQ(told, "The print quality must be from 36 to 1200 dots per inch.");
    EXPECT_EQ(setup.outputPath, pdf);
    EXPECT_EQ(setup.dotsPerInch, 600);
    EXPECT_EQ(setup.paper, platform::PaperSize::Letter);
}

TEST_F(PrintDialogBoxTest, WhatSetupChangedStaysAfterCancel)
{
    platform::PrinterSetup setup;
    setup.outputPath = "kept.pdf";
    std::string paperShown;
    then([&](HWND dialog) { platform::postClick(GetDlgItem(dialog, platform::kPrintSetupButton)); });
    then([&](HWND setupDialog) {
        platform::postClick(GetDlgItem(setupDialog, platform::kSetupA4));
        platform::postClick(GetDlgItem(setupDialog, platform::kSetupLandscape));
        SetDlgItemText(setupDialog, platform::kSetupBandsField, "16");
    });
    // Enter accepts the setup dialog, and the next step finds the print dialog in front again with
    // its paper label brought up to date.
    press(VK_RETURN);
    then([&](HWND dialog) {
        paperShown = textOf(GetDlgItem(dialog, platform::kPrintPaperLabel));
        platform::postKey(VK_ESCAPE);
    });
    EXPECT_FALSE(platform::runPrintDialog(owner, setup));
    EXPECT_EQ(paperShown, "A4, Landscape");
    EXPECT_EQ(setup.paper, platform::PaperSize::A4);
    EXPECT_EQ(setup.orientation, platform::PaperOrientation::Landscape);
    EXPECT_EQ(setup.bandCount, 16);
    EXPECT_EQ(setup.outputPath, "kept.pdf");
}

} // namespace
