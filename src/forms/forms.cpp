// The form: its construction from the form resource, its native window, and its events.
#include "forms.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>
#include <vector>

#include "application.h"
#include "facts.h"
#include "form_reader.h"
#include "form_resource.h"
#include "placement.h"
#include "stdctrls.h"

namespace forms {
namespace {

std::string upperCase(std::string s) {
    // toupper is undefined for negative values, so each char passes through unsigned char first.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

TForm::~TForm() {
    // A form that was never shown has no handle. Otherwise the native window holds a reference to
    // this form as its event sink, so it must go before the form does.
    if (handle_) platform::destroyWindow(*handle_);
}

TNotifyEvent TForm::MethodAddress(const std::string& name) const {
    const auto it = methods_.find(name);
    if (it == methods_.end())
        throw EComponentError("Method " + name + " not found in " + ClassName());
    return it->second;
}

// Kept out of the constructor because ClassName is virtual: while TForm's own constructor runs it
// would still answer "TForm", and the derived class would not yet have published its fields and
// handlers.
void TForm::Construct() {
    const std::string resourceName = upperCase(ClassName());
    if (const auto resource = platform::findResource(resourceName)) {
        readFormResource(*this, parseFormResource(*resource));
    } else if (RequireDerivedFormResource && std::string(ClassName()) != "TForm") {
        std::string message = facts::kFormResourceMissing;
        message.replace(message.find("%s"), 2, ClassName());
        throw EResNotFound(message);
    }
    if (OnCreate) {
        handlingFailures([&] { OnCreate(this); },
                         [&] {
                             // The bare throw needs an exception in flight, so handlingFailures
                             // has to run this lambda while it is handling one.
                             if (!Application.CaptureExceptions) throw;
                             Application.HandleException(this);
                         });
    }
}

void TForm::CreateHandle() {
    // A repeated Show reuses the window, so later changes to the caption, client size or buttons
    // are not picked up here.
    if (handle_) return;
    platform::WindowLayout layout;
    layout.caption = Caption;
    layout.clientWidth = ClientWidth;
    layout.clientHeight = ClientHeight;
    std::vector<std::pair<int, platform::ButtonLayout>> buttons;  // with their tab order
    const auto& components = Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (const auto* b = dynamic_cast<const TButton*>(components[i].get())) {
            // The id is the index in Components(), which buttonClicked uses to find the button
            // again: a button in third place gets id 2. That order must hold while the window
            // exists.
            buttons.push_back(
                {b->TabOrder,
                 {static_cast<int>(i), b->Left, b->Top, b->Width, b->Height, b->Caption}});
        }
    }
    // Equal tab orders keep component order: ids 0, 1, 2 with tab orders 1, 0, 0 become 1, 2, 0.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [tabOrder, button] : buttons) layout.buttons.push_back(std::move(button));
    handle_ = platform::createWindow(layout, *this);
}

void TForm::Show() {
    CreateHandle();
    // At the scale of the monitor it comes up on; centred on the rectangle that spans all
    // monitors by the client size it has there, or on one monitor where that would leave a
    // part of it on none.
    std::optional<platform::Point> topLeft;
    // Left and Top place the frame's corner, not the client area's. Left empty, topLeft asks for
    // centring: a 300 by 200 client on a single 1920 by 1080 monitor at 96 DPI starts at 810, 440.
    if (Position != TPosition::poDesktopCenter) topLeft = platform::Point{Left, Top};
    platform::showWindow(
        *handle_, placeWindow(platform::monitors(*handle_), {ClientWidth, ClientHeight}, topLeft));
    visible_ = true;
}

void TForm::buttonClicked(int id) {
    const auto& components = Components();
    if (id < 0 || static_cast<std::size_t>(id) >= components.size()) return;
    auto* button = dynamic_cast<TButton*>(components[static_cast<std::size_t>(id)].get());
    if (button == nullptr) return;
    // Unlike in Construct, CaptureExceptions is not consulted here.
    handlingFailures([&] { button->Click(); }, [] { Application.HandleException(nullptr); });
}

void TForm::closeRequested() {
    // For a form other than the main one the request changes nothing, and its window stays.
    if (Application.MainForm == this) Application.Terminate();
}

}  // namespace forms
