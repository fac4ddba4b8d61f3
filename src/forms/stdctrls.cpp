// The push button's press.
#include "stdctrls.h"

#include "forms.h"

namespace forms {

void TButton::Click() {
    if (ModalResult != mrNone) {
        if (auto* form = dynamic_cast<TForm*>(Owner())) form->ModalResult = ModalResult;
    }
    if (OnClick) OnClick(this);
}

}  // namespace forms
