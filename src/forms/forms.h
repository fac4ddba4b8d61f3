// The component layer's forms and application object: a form built from its named form
// resource, the application's lifecycle, the error box, and the end of the program.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "classes.h"
#include "form_resource.h"
#include "platform.h"

namespace forms {

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;

enum class TPosition { poDesigned, poDesktopCenter };

// When on, a class derived from TForm must find its form resource when it is created.
inline bool RequireDerivedFormResource = false;

// The exit code the program ends with.
inline int ExitCode = 0;

class TButton;

// A top-level window. A derived class publishes its component fields and its handlers by
// name; the form resource named after the class (TForm1 → "TFORM1") creates the components,
// sets the properties and binds the handlers.
class TForm : public TComponent, public platform::WindowEvents {
  public:
    explicit TForm(TComponent* owner) : TComponent(owner) {}
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int Left = 0;
    int Top = 0;
    TPosition Position = TPosition::poDesigned;
    TNotifyEvent OnCreate;
    TModalResult ModalResult = mrNone;

    // Shows the window where Position puts it and brings it to the front.
    void Show();
    bool Visible() const { return visible_; }
    std::optional<platform::WindowId> Handle() const { return handle_; }

    // The handler published under this name; throws EComponentError when there is none.
    TNotifyEvent MethodAddress(const std::string& name) const;

  protected:
    template <class C>
    void PublishField(const std::string& name, C*& field) {
        fields_[name] = [&field](TComponent* component) {
            field = dynamic_cast<C*>(component);
            return field != nullptr;
        };
    }
    void PublishMethod(const std::string& name, TNotifyEvent method) {
        methods_[name] = std::move(method);
    }

  private:
    friend class TApplication;

    // The construction proper, once the object exists: the form resource, then OnCreate.
    void Construct();
    void ReadResource(const ResourceObject& resource);
    void CreateHandle();
    void buttonClicked(int id) override;
    void closeRequested() override;

    std::map<std::string, std::function<bool(TComponent*)>> fields_;
    std::map<std::string, TNotifyEvent> methods_;
    std::optional<platform::WindowId> handle_;
    bool visible_ = false;
};

class TApplication : public TComponent {
  public:
    TApplication() : TComponent(nullptr) {}
    const char* ClassName() const override { return "TApplication"; }

    std::string Title;  // the error box's caption; empty: the executable's name
    bool CaptureExceptions = true;
    bool StopOnException = false;
    bool ShowMainForm = true;
    std::function<void(TObject* Sender, const std::string& message)> OnException;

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

// Registers what a unit releases at the end of the program; run newest first.
void AddFinalization(void (*finalize)());

// The end of the program, on every path: the units' finalization, then the application
// object with its forms; then the process exits with `exitCode`.
[[noreturn]] void Halt(int exitCode);

}  // namespace forms
