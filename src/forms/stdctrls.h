// The push button.
#pragma once

#include <string>

#include "forms.h"

namespace forms {

class TButton : public TComponent {
  public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TButton"; }

    int Left = 0;
    int Top = 0;
    int Width = 75;
    int Height = 25;
    std::string Caption;
    int TabOrder = 0;
    TModalResult ModalResult = mrNone;
    TNotifyEvent OnClick;

    // A press, from code or by the user alike: the modal result goes to the form, then
    // OnClick runs with the button as Sender. Works while the window is not on screen.
    void Click();
};

}  // namespace forms
