// TForm1: FormCreate and SetupClick, and the release of the conversion's state at the end.
#include "unit1.h"

#include "application.h"
#include "facts.h"
#include "record_conversion.h"

namespace unit1 {

TForm1* Form1 = nullptr;

TForm1::TForm1(forms::TComponent* owner) : TForm(owner) {
    PublishField("OpenDialog1", OpenDialog1);
    PublishField("Setup", Setup);
    PublishMethod("FormCreate", [this](forms::TObject* Sender) { FormCreate(Sender); });
    PublishMethod("SetupClick", [this](forms::TObject* Sender) { SetupClick(Sender); });
}

void TForm1::FormCreate(forms::TObject* /*Sender*/) { Setup->Click(); }

void TForm1::SetupClick(forms::TObject* /*Sender*/) {
    OpenDialog1->InitialDir = facts::kDataFolder;
    OpenDialog1->Filter = "*.txt";
    if (OpenDialog1->Execute()) {
        conversion::ConvertSourceFile(OpenDialog1->FileName);
    } else {
        conversion::WriteBlankTransferFile();
    }
    forms::ExitCode = facts::kExitWritten;
    platform::sleep(100);
    forms::Application.Terminate();
}

namespace {

// The end of the program releases the conversion's strings.
const bool finalizationRegistered =
    (forms::AddFinalization([] { conversion::ReleaseModuleState(); }), true);

}  // namespace

}  // namespace unit1
