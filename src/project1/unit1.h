// The main window TForm1: its Setup button runs the whole task, and its creation presses it.
#pragma once

#include "dialogs.h"
#include "forms.h"
#include "stdctrls.h"

namespace unit1 {

class TForm1 : public forms::TForm {
  public:
    explicit TForm1(forms::TComponent* owner);
    const char* ClassName() const override { return "TForm1"; }

    forms::TOpenDialog* OpenDialog1 = nullptr;
    forms::TButton* Setup = nullptr;

    // OnCreate: presses Setup, which runs the task before the window is on screen.
    void FormCreate(forms::TObject* Sender);

    // Setup's OnClick: picks the source file, converts it (or writes the blank transfer
    // file), pauses 100 ms and asks the program to end. Failures are left to the caller.
    void SetupClick(forms::TObject* Sender);
};

extern TForm1* Form1;

}  // namespace unit1
