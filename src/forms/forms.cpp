// Forms built from their resources, the application object's lifecycle and the error box.
#include "forms.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <vector>

#include "dialogs.h"
#include "stdctrls.h"

namespace forms {

TApplication Application;

namespace {

[[noreturn]] void badProperty(const TComponent& component, const ResourceProperty& property) {
    throw EComponentError(std::string(component.ClassName()) + " has no property " + property.name +
                          " of that kind");
}

long long integer(const TComponent& c, const ResourceProperty& p) {
    if (p.value.kind != ResourceValue::Kind::integer) badProperty(c, p);
    return p.value.number;
}

const std::string& text(const TComponent& c, const ResourceProperty& p) {
    if (p.value.kind != ResourceValue::Kind::string) badProperty(c, p);
    return p.value.text;
}

const std::string& identifier(const TComponent& c, const ResourceProperty& p) {
    if (p.value.kind != ResourceValue::Kind::identifier) badProperty(c, p);
    return p.value.text;
}

int asInt(const TComponent& c, const ResourceProperty& p) {
    return static_cast<int>(integer(c, p));
}

void setButtonProperty(TButton& b, const ResourceProperty& p, const TForm& root) {
    if (p.name == "Left")
        b.Left = asInt(b, p);
    else if (p.name == "Top")
        b.Top = asInt(b, p);
    else if (p.name == "Width")
        b.Width = asInt(b, p);
    else if (p.name == "Height")
        b.Height = asInt(b, p);
    else if (p.name == "Caption")
        b.Caption = text(b, p);
    else if (p.name == "TabOrder")
        b.TabOrder = asInt(b, p);
    else if (p.name == "ModalResult")
        b.ModalResult = asInt(b, p);
    else if (p.name == "OnClick")
        b.OnClick = root.MethodAddress(identifier(b, p));
    else
        badProperty(b, p);
}

void setOpenDialogProperty(TOpenDialog& d, const ResourceProperty& p) {
    if (p.name == "InitialDir")
        d.InitialDir = text(d, p);
    else if (p.name == "Filter")
        d.Filter = text(d, p);
    else if (p.name == "DefaultExt")
        d.DefaultExt = text(d, p);
    else if (p.name == "Title")
        d.Title = text(d, p);
    else if (p.name == "FileName")
        d.FileName = text(d, p);
    // The size and the designer's position of a non-visual component have no effect.
    else if (p.name == "Width" || p.name == "Height" || p.name == "left" || p.name == "top")
        integer(d, p);
    else
        badProperty(d, p);
}

void setFormProperty(TForm& f, const ResourceProperty& p) {
    if (p.name == "Caption")
        f.Caption = text(f, p);
    else if (p.name == "ClientWidth")
        f.ClientWidth = asInt(f, p);
    else if (p.name == "ClientHeight")
        f.ClientHeight = asInt(f, p);
    else if (p.name == "Left")
        f.Left = asInt(f, p);
    else if (p.name == "Top")
        f.Top = asInt(f, p);
    else if (p.name == "OnCreate")
        f.OnCreate = f.MethodAddress(identifier(f, p));
    else if (p.name == "LCLVersion")
        text(f, p);  // the version stamp of the layout: no effect
    else if (p.name == "Position") {
        const std::string& value = identifier(f, p);
        if (value == "poDesigned")
            f.Position = TPosition::poDesigned;
        else if (value == "poDesktopCenter")
            f.Position = TPosition::poDesktopCenter;
        else
            badProperty(f, p);
    } else {
        badProperty(f, p);
    }
}

std::unique_ptr<TComponent> createComponent(const std::string& className, TComponent* owner) {
    if (className == "TButton") return std::make_unique<TButton>(owner);
    if (className == "TOpenDialog") return std::make_unique<TOpenDialog>(owner);
    throw EComponentError("Class " + className + " not found");
}

std::string upperCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The message of the failure being handled.
std::string currentMessage() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";  // what() names only the C++ library's class
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// Runs `body`; a failure in it goes to `handle`, called inside the catch block. Only the end
// of the process (ProcessEnded) passes through.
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

std::vector<void (*)()>& finalizations() {
    static std::vector<void (*)()> list;
    return list;
}

}  // namespace

// --- TForm -------------------------------------------------------------------------------

TForm::~TForm() {
    if (handle_) platform::destroyWindow(*handle_);
}

TNotifyEvent TForm::MethodAddress(const std::string& name) const {
    const auto it = methods_.find(name);
    if (it == methods_.end())
        throw EComponentError("Method " + name + " not found in " + ClassName());
    return it->second;
}

void TForm::Construct() {
    const std::string resourceName = upperCase(ClassName());
    if (const auto resource = platform::findResource(resourceName)) {
        ReadResource(parseFormResource(*resource));
    } else if (RequireDerivedFormResource && std::string(ClassName()) != "TForm") {
        throw EResNotFound(std::string("Form resource ") + ClassName() +
                           " not found. For resourceless forms CreateNew constructor must be used."
                           " See the global variable RequireDerivedFormResource.");
    }
    if (OnCreate) {
        handlingFailures([&] { OnCreate(this); },
                         [&] {
                             if (!Application.CaptureExceptions) throw;
                             Application.HandleException(this);
                         });
    }
}

void TForm::ReadResource(const ResourceObject& resource) {
    if (resource.className != ClassName()) {
        throw EComponentError("Form resource of " + resource.className + " read for " +
                              ClassName());
    }
    Name = resource.name;
    for (const ResourceProperty& property : resource.properties) setFormProperty(*this, property);
    for (const ResourceObject& child : resource.children) {
        std::unique_ptr<TComponent> component = createComponent(child.className, this);
        component->Name = child.name;
        for (const ResourceProperty& property : child.properties) {
            if (auto* button = dynamic_cast<TButton*>(component.get())) {
                setButtonProperty(*button, property, *this);
            } else {
                setOpenDialogProperty(*dynamic_cast<TOpenDialog*>(component.get()), property);
            }
        }
        const auto field = fields_.find(child.name);
        if (field != fields_.end() && !field->second(component.get())) {
            throw EComponentError("Field " + child.name + " of " + ClassName() + " is not a " +
                                  child.className);
        }
        Adopt(std::move(component));
    }
}

void TForm::CreateHandle() {
    if (handle_) return;
    platform::WindowLayout layout;
    layout.caption = Caption;
    layout.clientWidth = ClientWidth;
    layout.clientHeight = ClientHeight;
    const auto& components = Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (const auto* b = dynamic_cast<const TButton*>(components[i].get())) {
            layout.buttons.push_back({static_cast<int>(i), b->Left, b->Top, b->Width, b->Height,
                                      b->Caption, b->TabOrder});
        }
    }
    handle_ = platform::createWindow(layout, *this);
}

void TForm::Show() {
    CreateHandle();
    int left = Left;
    int top = Top;
    if (Position == TPosition::poDesktopCenter) {
        // Centred on the rectangle that spans all monitors, by the client size alone, as the
        // display scales it.
        const platform::Rect desktop = platform::virtualDesktop();
        const platform::Size client = platform::clientSize(*handle_);
        left = desktop.left + (desktop.width - client.width) / 2;
        top = desktop.top + (desktop.height - client.height) / 2;
    }
    platform::showWindow(*handle_, left, top);
    visible_ = true;
}

void TForm::buttonClicked(int id) {
    const auto& components = Components();
    if (id < 0 || static_cast<std::size_t>(id) >= components.size()) return;
    auto* button = dynamic_cast<TButton*>(components[static_cast<std::size_t>(id)].get());
    if (button == nullptr) return;
    handlingFailures([&] { button->Click(); }, [] { Application.HandleException(nullptr); });
}

void TForm::closeRequested() {
    if (Application.MainForm == this) Application.Terminate();
}

// --- TButton -----------------------------------------------------------------------------

void TButton::Click() {
    if (ModalResult != mrNone) {
        if (auto* form = dynamic_cast<TForm*>(Owner())) form->ModalResult = ModalResult;
    }
    if (OnClick) OnClick(this);
}

// --- TApplication ------------------------------------------------------------------------

void TApplication::Initialize() {
    platform::initialize();
    initialized_ = true;
}

void TApplication::Run() {
    if (MainForm != nullptr && ShowMainForm) MainForm->Show();
    for (;;) {
        handlingFailures([] { platform::processMessages(); }, [this] { HandleException(this); });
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
    const std::string text = message + "\r\n\r\n" +
                             "Press OK to ignore and risk data corruption.\r\n"
                             "Press Cancel to kill the program.";
    // The main window, when it is on screen, owns the box.
    std::optional<platform::WindowId> owner;
    if (MainForm != nullptr && MainForm->Visible()) owner = MainForm->Handle();
    if (!platform::showErrorBox(caption, text, owner)) Halt(ExitCode);
}

void TApplication::Free() {
    MainForm = nullptr;
    DestroyComponents();
    Title.clear();
    CaptureExceptions = true;
    StopOnException = false;
    ShowMainForm = true;
    OnException = nullptr;
    initialized_ = terminated_ = handling_ = false;
}

// --- The end of the program ----------------------------------------------------------------

void AddFinalization(void (*finalize)()) { finalizations().push_back(finalize); }

void Halt(int exitCode) {
    for (auto it = finalizations().rbegin(); it != finalizations().rend(); ++it) (*it)();
    Application.Free();
    platform::endProcess(exitCode);
}

}  // namespace forms
