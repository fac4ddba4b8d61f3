// Form resources: a small text format describing a form, its components, their properties
// and which handler each event is bound to.
//
//   # comment
//   form Form1: TForm1
//     Caption = "Setup"          strings in double quotes, taken as they stand
//     ClientWidth = 400          integers
//     Position = poDesktopCenter identifiers: enumeration values and handler names
//     component Setup: TButton
//       OnClick = SetupClick
//     end
//   end
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace forms {

struct ResourceValue {
    enum class Kind { integer, string, identifier } kind = Kind::integer;
    long long number = 0;
    std::string text;
};

struct ResourceProperty {
    std::string name;
    ResourceValue value;
};

struct ResourceObject {
    std::string name;
    std::string className;
    std::vector<ResourceProperty> properties;
    std::vector<ResourceObject> children;
};

// Parses a form resource; throws EComponentError, with the line, when it is malformed.
ResourceObject parseFormResource(std::string_view text);

}  // namespace forms
