// The program's icon as a picture, for a platform whose program files carry no icon.
#pragma once

#include <string_view>

namespace project1 {

// The icon group MAINICON's 256 × 256 image, as a PNG file. Empty on Windows, where the
// program file carries the icon group itself.
std::string_view programIconPng();

}  // namespace project1
