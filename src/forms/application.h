// The application object: the program's lifecycle (its main form, the run loop, the request to
// end), the one place where a failure becomes the error box, and the end of the program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "classes.h"
#include "forms.h"
#include "platform.h"

namespace forms {

// The exit code the program ends with.
inline int ExitCode = 0;

class TApplication : public TComponent {
  public:
    TApplication() : TComponent(nullptr) {}
    const char* ClassName() const override { return "TApplication"; }

    std::string Title;  // the error box's caption; empty: the executable's name
    bool CaptureExceptions = true;
    bool StopOnException = false;
    bool ShowMainForm = true;
    std::function<void(TObject* Sender, const std::string& message)> OnException;
    // The program's icon as a PNG picture, for the windows and boxes of a platform whose
    // program files carry none (see platform::initialize).
    std::string_view Icon;

    TForm* MainForm = nullptr;

    void Initialize();

    // Creates a form: `reference` is set before construction; a failure in OnCreate is
    // handled there and creation goes on; the first form becomes the main form, and its
    // native window is created, still hidden.
    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>(this);
        reference = form.get();
        try {
            form->Construct();
        } catch (...) {
            reference = nullptr;
            throw;
        }
        TForm* created = Adopt(std::move(form));
        if (MainForm == nullptr) MainForm = created;
        created->CreateHandle();
    }

    // Shows the main form, then handles messages until termination is requested.
    void Run();

    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // Handles the failure being caught: the error box, or the end of the process. Call it
    // only from inside a catch block.
    void HandleException(TObject* Sender);

    // Destroys the forms and returns the object to its state before Initialize.
    void Free();

  private:
    void ShowException(std::string message);

    bool initialized_ = false;
    bool terminated_ = false;
    bool handling_ = false;
};

extern TApplication Application;

// Runs `body`; a failure in it goes to `handle`, called inside the catch block. Only the end
// of the process (platform::ProcessEnded) passes through.
template <class Body, class Handle>
void handlingFailures(Body&& body, Handle&& handle) {
    try {
        body();
    } catch (const platform::ProcessEnded&) {
        throw;
    } catch (...) {
        handle();
    }
}

// Registers what a unit releases at the end of the program; run newest first.
void AddFinalization(void (*finalize)());

// The end of the program, on every path: the units' finalization, then the application
// object with its forms; then the process exits with `exitCode`.
[[noreturn]] void Halt(int exitCode);

}  // namespace forms
