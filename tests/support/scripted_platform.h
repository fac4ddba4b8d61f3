// A scripted platform backend for the tests: the user's answers are queued in advance, and
// everything the program asks of the platform is logged, one line per call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace scripted {

// Exit codes ProcessEnded carries when the script, not the program, ends the run.
inline constexpr int kWaitingForUser = -100;  // the program waits and the script has no more
inline constexpr int kUnanswered = -101;      // a dialog or box came up with no answer queued

// Forgets answers, log and window; a desktop of one 1920 × 1080 monitor at 96 DPI; the
// embedded resources.
void reset();

// The next file dialog is accepted with this full path, or cancelled (nullopt).
void answerDialog(std::optional<std::string> path);
// The next error box is answered OK (true) or Cancel (false).
void answerBox(bool ok);
// The next error box fails to come up: showing it throws.
void failBox();
// The user presses the window's button with this id, or closes the window. Actions queued
// one after the other wait together and are handled in one pass; userWaits() ends a batch.
void userClicks(int buttonId = 0);
void userCloses();
void userWaits();

// One monitor, at 96 DPI; or several, each with its area and DPI, the first the main display.
// The window's frame on each is Windows 10's (windows_frame.h).
void setDesktop(platform::Rect desktop);
struct Monitor {
    platform::Rect area;
    unsigned dpi = 96;
};
void setMonitors(std::vector<Monitor> monitors);
void removeResource(const std::string& name);
void addResource(const std::string& name, std::string text);

// Called as the program sleeps, and as the file dialog comes up; its text is added to the
// "sleep" or "file dialog" line.
void onSleep(std::function<std::string()> note);
void onDialog(std::function<std::string()> note);

// The calls so far.
const std::vector<std::string>& log();
// The last request the file dialog got.
const platform::OpenDialogRequest& lastDialog();
// The icon the platform was started with.
const std::string& icon();

}  // namespace scripted
