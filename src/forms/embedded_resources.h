// Resources embedded in the program file at build time, where the platform has no resource
// section of its own (the program provides the definition, generated from its sources).
#pragma once

#include <optional>
#include <string_view>

namespace forms {

std::optional<std::string_view> embeddedResource(std::string_view name);

}  // namespace forms
