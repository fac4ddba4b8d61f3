// The application object's lifecycle, the error box, and the end of the program.
#include "application.h"

#include <exception>
#include <new>
#include <vector>

#include "facts.h"

namespace forms {

TApplication Application;

namespace {

// The message of the failure being handled.
std::string currentMessage() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return facts::kOutOfMemory;  // what() names only the C++ library's class
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return facts::kUnknownException;
    }
}

// A local static is built on first use, so AddFinalization also works from another unit's static
// initializers, whatever their order.
std::vector<void (*)()>& finalizations() {
    static std::vector<void (*)()> list;
    return list;
}

}  // namespace

void TApplication::Initialize() {
    platform::initialize(Icon);
    initialized_ = true;
}

void TApplication::Run() {
    if (MainForm != nullptr && ShowMainForm) MainForm->Show();
    for (;;) {
        handlingFailures([] { platform::processMessages(); }, [this] { HandleException(this); });
        // Tested after the messages and before waiting, so a Terminate from a handler ends the
        // loop without needing one more message.
        if (terminated_) return;
        platform::waitMessage();
    }
}

void TApplication::HandleException(TObject* Sender) {
    if (handling_) Halt(ExitCode);  // a failure while a failure is being handled
    const std::string message = currentMessage();
    handling_ = true;
    handlingFailures(
        [&] {
            // An assigned OnException replaces the box entirely. A failure in either one goes to
            // Halt.
            if (OnException) {
                OnException(Sender, message);
            } else {
                ShowException(message);
            }
        },
        [] { Halt(ExitCode); });
    handling_ = false;
    if (StopOnException) Terminate();
}

void TApplication::ShowException(std::string message) {
    if (!message.empty() && message.back() != '.') message += '.';
    if (!initialized_ || terminated_) return;
    const std::string caption = Title.empty() ? platform::executableName() : Title;
    const std::string text =
        message + "\r\n\r\n" + facts::kBoxOkLine + "\r\n" + facts::kBoxCancelLine;
    // The main window, when it is on screen, owns the box.
    std::optional<platform::WindowId> owner;
    if (MainForm != nullptr && MainForm->Visible()) owner = MainForm->Handle();
    if (!platform::showErrorBox(caption, text, owner)) Halt(ExitCode);
}

void TApplication::Free() {
    // Cleared before the forms are destroyed, so it does not point at a dead form meanwhile.
    MainForm = nullptr;
    DestroyComponents();
    Title.clear();
    Icon = {};
    CaptureExceptions = true;
    StopOnException = false;
    ShowMainForm = true;
    OnException = nullptr;
    initialized_ = terminated_ = handling_ = false;
}

void AddFinalization(void (*finalize)()) { finalizations().push_back(finalize); }

void Halt(int exitCode) {
    // Runs before Free, so the finalizers still find the Application object and its forms.
    for (auto it = finalizations().rbegin(); it != finalizations().rend(); ++it) (*it)();
    Application.Free();
    platform::endProcess(exitCode);
}

}  // namespace forms
