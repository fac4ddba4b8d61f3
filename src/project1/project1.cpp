// The program entry: the application object, the main window (whose creation runs the task),
// and the message loop.
#include "project1.h"

#include "application.h"
#include "facts.h"
#include "program_icon.h"
#include "unit1.h"

namespace project1 {

void Main() {
    forms::ExitCode = facts::kExitNotWritten;  // until a run completes
    try {
        forms::RequireDerivedFormResource = true;
        forms::Application.Icon = programIconPng();
        forms::Application.Initialize();
        forms::Application.CreateForm(unit1::Form1);
        forms::Application.Run();
    } catch (const platform::ProcessEnded&) {
        throw;
    } catch (...) {
        // Only a defective build gets here: the window could not be created. After a
        // completed run the transfer file is written all the same.
        forms::Application.HandleException(nullptr);
        forms::Halt(forms::ExitCode == facts::kExitWritten ? facts::kExitWritten
                                                           : facts::kExitDefectiveBuild);
    }
    forms::Halt(forms::ExitCode);
}

}  // namespace project1
