// A fixture that runs the whole program against the scripted backend, with the data folder
// and the transfer file in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application.h"
#include "facts.h"
#include "files.h"
#include "project1.h"
#include "record_conversion.h"
#include "scripted_platform.h"
#include "unit1.h"

namespace testsupport {

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scripted::reset();
        forms::Application.Free();
        unit1::Form1 = nullptr;
        conversion::ReleaseModuleState();
        fs::create_directories(data);
        fs::create_directories(dir / "WooFqDaz9");
        conversion::setTransferFilePath(utf8(transfer));
        scripted::onSleep([this] {
            std::error_code e;
            const auto size = fs::exists(transfer) ? fs::file_size(transfer, e) : 0;
            return std::string(conversion::SOUBORWRITE.isOpen() ? "(transfer file open, "
                                                                : "(transfer file closed, ") +
                   std::to_string(size) + " bytes)";
        });
    }
    void TearDown() override {
        conversion::setTransferFilePath("");
        forms::Application.Free();
    }

    // Runs the program to its end; its exit code, or what the script ended it with.
    static int runProgram() {
        try {
            project1::Main();
        } catch (const platform::ProcessEnded& end) {
            return end.exitCode;
        }
    }

    TempDir dir;
    fs::path data = dir / "ZDatabase";
    fs::path transfer = dir / "WooFqDaz9" / "DatZData.txt";
};

// The log lines of the scripted backend for the common steps.
inline const std::string kDialogLine = std::string("file dialog \"") + facts::kDialogTitle +
                                       "\" in " + facts::kDataFolder +
                                       ", types \"*.txt\"=*.txt, default extension txt, owner none";
inline const std::string kDialogOwnedLine =
    std::string("file dialog \"") + facts::kDialogTitle + "\" in " + facts::kDataFolder +
    ", types \"*.txt\"=*.txt, default extension txt, owner window";
inline const std::string kWindowLine =
    "create window \"Setup\" 400x197, button \"Setup\" at 130,38 size 75x25";
inline const std::string kShowLine = "show window at 760,441 (client 400x197, 96 dpi)";

// A box shown while the window is on screen is owned by it.
inline std::string errorBoxLine(const std::string& message, const char* answer,
                                bool owned = false) {
    return "error box \"project1\" \"" + message +
           "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the "
           "program.\"" +
           (owned ? " owned by the window" : "") + " -> " + answer;
}

}  // namespace testsupport
