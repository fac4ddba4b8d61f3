// The form: its construction from the form resource, its native window, and its events.
#include "forms.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "application.h"
#include "form_reader.h"
#include "form_resource.h"
#include "stdctrls.h"

namespace forms {
namespace {

std::string upperCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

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
        readFormResource(*this, parseFormResource(*resource));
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
        // monitor at its centre scales it: the window comes up there at that scale, whatever
        // the scale of the monitor it was made on.
        const platform::Rect desktop = platform::virtualDesktop();
        const platform::Size client = platform::clientSizeAt(
            *handle_, desktop.left + desktop.width / 2, desktop.top + desktop.height / 2);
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

}  // namespace forms
