// The whole program against the scripted backend: the automatic run, failures and the error
// box, presses of Setup, closing the window, and the exit code of each ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_icon.h"
#include "support/lifecycle_fixture.h"

namespace {

using testsupport::errorBoxLine;
using testsupport::kDialogLine;
using testsupport::kDialogOwnedLine;
using testsupport::kShowLine;
using testsupport::kWindowLine;
using testsupport::LifecycleTest;
using testsupport::readBytes;
using testsupport::utf8;
using testsupport::writeBytes;
using Log = std::vector<std::string>;

const std::string kBlank =
    "\r\n\r\n88.88.8888\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

TEST_F(LifecycleTest, CancelledDialogWritesBlankFileAndEnds) {
    // The dialog comes up inside the window's construction: Form1 is already set, and the
    // application has no main form yet.
    scripted::onDialog([] {
        return std::string(unit1::Form1 != nullptr ? "(Form1 set" : "(Form1 not set") +
               (forms::Application.MainForm == nullptr ? ", no main form)" : ", a main form)");
    });
    scripted::answerDialog(std::nullopt);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(scripted::log(), (Log{"initialize", kDialogLine + " (Form1 set, no main form)",
                                    "sleep 100 (transfer file closed, 48 bytes)", kWindowLine,
                                    kShowLine, "destroy window", "end 0"}));
    EXPECT_EQ(readBytes(transfer), kBlank);
}

#ifndef _WIN32
// Where the program file carries no icon of its own. On Windows it carries the icon group
// MAINICON, which the test of the built program file checks (exe_resources_test).
TEST_F(LifecycleTest, ThePlatformIsStartedWithTheProgramsIcon) {
    scripted::answerDialog(std::nullopt);
    EXPECT_EQ(runProgram(), 0);
    // The picture the program embeds, as a PNG file.
    EXPECT_EQ(scripted::icon(), project1::programIconPng());
    EXPECT_EQ(scripted::icon().substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(scripted::icon().size(), 1000u);
}
#endif

TEST_F(LifecycleTest, CompletedRunStillHandlesTheWaitingMessagesOnce) {
    scripted::answerDialog(std::nullopt);
    scripted::userCloses();  // waiting when the window comes up
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(scripted::log(),
              (Log{"initialize", kDialogLine, "sleep 100 (transfer file closed, 48 bytes)",
                   kWindowLine, kShowLine, "user closes the window", "destroy window", "end 0"}));
}

TEST_F(LifecycleTest, PickedRecordIsConvertedBeforeThePause) {
    writeBytes(data / "novak.txt", "Jiří Novák\nBrno\n");
    scripted::answerDialog(utf8(data / "novak.txt"));
    EXPECT_EQ(runProgram(), 0);
    const std::string expected =
        "Jiri Novak\r\nBrno\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n) \r\n\r\n\r\n\r\n";
    EXPECT_EQ(readBytes(transfer), expected);
    EXPECT_EQ(scripted::log(), (Log{"initialize", kDialogLine,
                                    "sleep 100 (transfer file closed, " +
                                        std::to_string(expected.size()) + " bytes)",
                                    kWindowLine, kShowLine, "destroy window", "end 0"}));
    // The end of the program released the conversion's strings.
    EXPECT_EQ(conversion::PRVNI, "");
    EXPECT_EQ(conversion::DATUMCELK, "");
}

TEST_F(LifecycleTest, WindowIsCentredOnTheWholeDesktop) {
    scripted::setDesktop({0, 0, 3840, 1080});  // two 1920 x 1080 monitors side by side
    scripted::answerDialog(std::nullopt);
    runProgram();
    EXPECT_EQ(scripted::log()[4], "show window at 1720,441 (client 400x197, 96 dpi)");

    SetUp();
    scripted::setDesktop({-1280, -200, 3201, 1280});  // a monitor left of and above the main one
    scripted::answerDialog(std::nullopt);
    runProgram();
    EXPECT_EQ(scripted::log()[4], "show window at 120,341 (client 400x197, 96 dpi)");

    SetUp();
    // A monitor smaller than the window: its title bar on it, from the monitor's corner.
    scripted::setDesktop({0, 0, 301, 100});
    scripted::answerDialog(std::nullopt);
    runProgram();
    EXPECT_EQ(scripted::log()[4], "show window at 0,0 (client 400x197, 96 dpi)");
}

TEST_F(LifecycleTest, WindowComesUpAtTheScaleOfTheMonitorItStandsOn) {
    // A laptop at 150 % (144 DPI) and a screen at 100 % side by side, the first the main
    // display: the window is laid out at the scale of the monitor that holds most of it, and
    // centred by the size it has there (the arrangements are worked through in placement_test).
    struct Case {
        const char* what;
        std::vector<scripted::Monitor> monitors;
        const char* shown;
    };
    const Case cases[] = {
        {"mostly on the screen",
         {{{0, 0, 1920, 1080}, 144}, {{1920, 0, 1920, 1080}, 96}},
         "show window at 1720,441 (client 400x197, 96 dpi)"},
        {"mostly on the laptop",
         {{{0, 0, 1920, 1080}, 96}, {{1920, 0, 1920, 1080}, 144}},
         "show window at 1620,392 (client 600x296, 144 dpi)"},
        {"on a larger monitor above, at 200 %",
         {{{0, 0, 1920, 1080}, 96}, {{0, -1440, 2560, 1440}, 192}},
         "show window at 880,-377 (client 800x394, 192 dpi)"},
        {"the desktop's centre on no monitor: on the laptop, where the centre is",
         {{{0, 0, 1920, 1080}, 144}, {{320, 1080, 1280, 1024}, 96}},
         "show window at 648,362 (client 600x296, 144 dpi)"},
    };
    for (const Case& c : cases) {
        SetUp();
        scripted::setMonitors(c.monitors);
        scripted::answerDialog(std::nullopt);
        runProgram();
        EXPECT_EQ(scripted::log()[4], c.shown) << c.what;
    }
}

TEST_F(LifecycleTest, FailedRunShowsTheBoxThenOkKeepsTheWindowWaiting) {
    writeBytes(transfer, "old");
    scripted::answerDialog(utf8(data / "abc"));  // typed: no such file, ".txt" appended
    scripted::answerBox(true);
    EXPECT_EQ(runProgram(), scripted::kWaitingForUser);
    EXPECT_EQ(scripted::log(),
              (Log{"initialize", kDialogLine, errorBoxLine("File not found.", "OK"), kWindowLine,
                   kShowLine, "waiting for the user"}));
    EXPECT_EQ(readBytes(transfer), "old");
    ASSERT_NE(unit1::Form1, nullptr);
    EXPECT_EQ(unit1::Form1->OpenDialog1->FileName, utf8(data / "abc.txt"));
}

TEST_F(LifecycleTest, CancelOnTheBoxEndsAtOnceWithoutWindow) {
    scripted::answerDialog(utf8(data / "abc"));
    scripted::answerBox(false);
    EXPECT_EQ(runProgram(), 1);
    EXPECT_EQ(scripted::log(),
              (Log{"initialize", kDialogLine, errorBoxLine("File not found.", "Cancel"), "end 1"}));
}

TEST_F(LifecycleTest, PressOfSetupAfterAFailureRunsTheTaskAgain) {
    scripted::answerDialog(utf8(data / "abc"));
    scripted::answerBox(true);
    scripted::userClicks(1);  // Setup (the dialog component comes first in the form)
    scripted::answerDialog(std::nullopt);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(scripted::log(),
              (Log{"initialize", kDialogLine, errorBoxLine("File not found.", "OK"), kWindowLine,
                   kShowLine, "user clicks button 1", kDialogOwnedLine,
                   "sleep 100 (transfer file closed, 48 bytes)", "destroy window", "end 0"}));
    EXPECT_EQ(readBytes(transfer), kBlank);
}

TEST_F(LifecycleTest, PressThatFailsAgainThenClosingTheWindow) {
    std::filesystem::remove(transfer.parent_path());  // no transfer folder: every run fails
    scripted::answerDialog(std::nullopt);
    scripted::answerBox(true);
    scripted::userClicks(1);
    scripted::answerDialog(std::nullopt);
    scripted::answerBox(true);
    scripted::userCloses();
    EXPECT_EQ(runProgram(), 1);
    EXPECT_EQ(scripted::log(),
              (Log{"initialize", kDialogLine, errorBoxLine("Invalid filename.", "OK"), kWindowLine,
                   kShowLine, "user clicks button 1", kDialogOwnedLine,
                   errorBoxLine("Invalid filename.", "OK", true), "user closes the window",
                   "destroy window", "end 1"}));
    EXPECT_FALSE(std::filesystem::exists(transfer.parent_path()));
}

TEST_F(LifecycleTest, FailureWhileHandlingAFailureEndsWithoutBox) {
    scripted::answerDialog(utf8(data / "abc"));
    scripted::failBox();
    EXPECT_EQ(runProgram(), 1);
    EXPECT_EQ(scripted::log(), (Log{"initialize", kDialogLine, "end 1"}));
}

TEST_F(LifecycleTest, MissingFormResource) {
    const std::string message =
        "Form resource TForm1 not found. For resourceless forms CreateNew constructor must be "
        "used. See the global variable RequireDerivedFormResource.";
    for (const bool ok : {true, false}) {
        SetUp();
        scripted::removeResource("TFORM1");
        scripted::answerBox(ok);
        EXPECT_EQ(runProgram(), ok ? 217 : 1);
        EXPECT_EQ(scripted::log(), (Log{"initialize", errorBoxLine(message, ok ? "OK" : "Cancel"),
                                        ok ? "end 217" : "end 1"}));
        EXPECT_EQ(unit1::Form1, nullptr);
    }
}

}  // namespace
