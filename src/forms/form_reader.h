// Reading a parsed form resource into its form.
#pragma once

#include "form_resource.h"
#include "forms.h"

namespace forms {

// Sets the form's properties from the resource, creates each component by its class name with
// the form as owner, sets its properties, binds the handlers named in it and sets the form's
// published field of the same name. Throws EComponentError when the resource does not fit:
// another class, an unknown component class, property or handler, or a value of another kind.
void readFormResource(TForm& form, const ResourceObject& resource);

}  // namespace forms
