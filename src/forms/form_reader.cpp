// Reading a form resource into its form: properties by name, components by class name.
#include "form_reader.h"

#include <memory>
#include <string>

#include "dialogs.h"
#include "stdctrls.h"

namespace forms {
namespace {

// Unknown names and values of the wrong kind both end here; the exception stops the reading of the
// whole form.
[[noreturn]] void badProperty(const TComponent& component, const ResourceProperty& property) {
    throw EComponentError(std::string(component.ClassName()) + " has no property " + property.name +
                          " of that kind");
}

long long integer(const TComponent& c, const ResourceProperty& p) {
    if (p.value.kind != ResourceValue::Kind::integer) badProperty(c, p);
    return p.value.number;
}

const std::string& text(const TComponent& c, const ResourceProperty& p) {
    if (p.value.kind != ResourceValue::Kind::string) badProperty(c, p);
    return p.value.text;
}

const std::string& identifier(const TComponent& c, const ResourceProperty& p) {
    if (p.value.kind != ResourceValue::Kind::identifier) badProperty(c, p);
    return p.value.text;
}

int asInt(const TComponent& c, const ResourceProperty& p) {
    return static_cast<int>(integer(c, p));
}

// Needs the form as well as the button, because handlers are published on the form. MethodAddress
// returns a copy, so a handler has to be published before the resource is read, and publishing the
// name again later leaves this button unchanged.
void setButtonProperty(TButton& b, const ResourceProperty& p, const TForm& root) {
    if (p.name == "Left")
        b.Left = asInt(b, p);
    else if (p.name == "Top")
        b.Top = asInt(b, p);
    else if (p.name == "Width")
        b.Width = asInt(b, p);
    else if (p.name == "Height")
        b.Height = asInt(b, p);
    else if (p.name == "Caption")
        b.Caption = text(b, p);
    else if (p.name == "TabOrder")
        b.TabOrder = asInt(b, p);
    else if (p.name == "ModalResult")
        b.ModalResult = asInt(b, p);
    else if (p.name == "OnClick")
        b.OnClick = root.MethodAddress(identifier(b, p));
    else
        badProperty(b, p);
}

// Names are compared exactly: the designer's position is accepted as "left" and "top" in lower
// case, while "Left" is refused. The values without effect still have to be integers.
void setOpenDialogProperty(TOpenDialog& d, const ResourceProperty& p) {
    if (p.name == "InitialDir")
        d.InitialDir = text(d, p);
    else if (p.name == "Filter")
        d.Filter = text(d, p);
    else if (p.name == "DefaultExt")
        d.DefaultExt = text(d, p);
    else if (p.name == "Title")
        d.Title = text(d, p);
    else if (p.name == "FileName")
        d.FileName = text(d, p);
    // The size and the designer's position of a non-visual component have no effect.
    else if (p.name == "Width" || p.name == "Height" || p.name == "left" || p.name == "top")
        integer(d, p);
    else
        badProperty(d, p);
}

// OnCreate is only bound here; Construct calls it after the whole resource has been read, so the
// handler finds the components in place.
void setFormProperty(TForm& f, const ResourceProperty& p) {
    if (p.name == "Caption")
        f.Caption = text(f, p);
    else if (p.name == "ClientWidth")
        f.ClientWidth = asInt(f, p);
    else if (p.name == "ClientHeight")
        f.ClientHeight = asInt(f, p);
    else if (p.name == "Left")
        f.Left = asInt(f, p);
    else if (p.name == "Top")
        f.Top = asInt(f, p);
    else if (p.name == "OnCreate")
        f.OnCreate = f.MethodAddress(identifier(f, p));
    else if (p.name == "LCLVersion")
        text(f, p);  // the version stamp of the layout: no effect
    else if (p.name == "Position") {
        // Just these two names are accepted; another identifier, or a quoted string, is refused
        // like an unknown property.
        const std::string& value = identifier(f, p);
        if (value == "poDesigned")
            f.Position = TPosition::poDesigned;
        else if (value == "poDesktopCenter")
            f.Position = TPosition::poDesktopCenter;
        else
            badProperty(f, p);
    } else {
        badProperty(f, p);
    }
}

// A component of class C with its name and properties.
template <class C, class SetProperty>
std::unique_ptr<TComponent> readComponent(const ResourceObject& object, TForm& form,
                                          SetProperty setProperty) {
    // The unique_ptr holds the component until the caller adopts it, so a property that throws
    // destroys the half-set component. Properties are applied in resource order, and a repeated
    // one keeps its last value.
    auto component = std::make_unique<C>(&form);
    component->Name = object.name;
    for (const ResourceProperty& property : object.properties) setProperty(*component, property);
    return component;
}

std::unique_ptr<TComponent> readComponent(const ResourceObject& object, TForm& form) {
    if (object.className == "TButton") {
        // The lambda supplies the form, giving setButtonProperty the two-argument shape that the
        // template calls.
        return readComponent<TButton>(object, form, [&form](TButton& b, const ResourceProperty& p) {
            setButtonProperty(b, p, form);
        });
    }
    if (object.className == "TOpenDialog")
        return readComponent<TOpenDialog>(object, form, setOpenDialogProperty);
    throw EComponentError("Class " + object.className + " not found");
}

}  // namespace

void readFormResource(TForm& form, const ResourceObject& resource) {
    // Compared with exact case, although Construct looks the resource up by the upper-case name.
    if (resource.className != form.ClassName()) {
        throw EComponentError("Form resource of " + resource.className + " read for " +
                              form.ClassName());
    }
    form.Name = resource.name;
    for (const ResourceProperty& property : resource.properties) setFormProperty(form, property);
    for (const ResourceObject& child : resource.children) {
        std::unique_ptr<TComponent> component = readComponent(child, form);
        const auto field = form.fields_.find(child.name);
        // The setter casts to the field's own type and returns false on a mismatch, which leaves
        // the field null. A component without a published field is accepted.
        if (field != form.fields_.end() && !field->second(component.get())) {
            throw EComponentError("Field " + child.name + " of " + form.ClassName() + " is not a " +
                                  child.className);
        }
        // Moving the pointer keeps the component's address, so the field set above stays valid.
        // The order of adoption fixes the index in Components, which serves as the button id.
        form.Adopt(std::move(component));
    }
}

}  // namespace forms
