// The form: a top-level window built from its named form resource, with the components it
// owns, its handlers bound by name, and the events of its native window.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "classes.h"
#include "platform.h"

namespace forms {

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;

enum class TPosition { poDesigned, poDesktopCenter };

// When on, a class derived from TForm must find its form resource when it is created.
inline bool RequireDerivedFormResource = false;

struct ResourceObject;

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
    friend void readFormResource(TForm& form, const ResourceObject& resource);

    // The construction proper, once the object exists: the form resource, then OnCreate.
    void Construct();
    void CreateHandle();
    void buttonClicked(int id) override;
    void closeRequested() override;

    std::map<std::string, std::function<bool(TComponent*)>> fields_;
    std::map<std::string, TNotifyEvent> methods_;
    std::optional<platform::WindowId> handle_;
    bool visible_ = false;
};

}  // namespace forms
