// The file-open dialog component.
#pragma once

#include <set>
#include <string>

#include "classes.h"
#include "facts.h"

namespace forms {

enum TOpenOption { ofEnableSizing, ofViewDetail };

class TOpenDialog : public TComponent {
  public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TOpenDialog"; }

    std::string InitialDir;
    std::string Filter;      // "Label|pattern|Label|pattern…", or a single pattern
    std::string DefaultExt;  // with or without the leading dot
    std::string Title = facts::kDialogTitle;
    std::set<TOpenOption> Options = {ofEnableSizing, ofViewDetail};
    std::string FileName;  // UTF-8 full path of the accepted file

    // Shows the dialog modally; true when the user accepted a name, which is then in
    // FileName (with DefaultExt appended when it has no extension and no such file exists).
    bool Execute();
};

}  // namespace forms
