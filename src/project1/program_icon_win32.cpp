// On Windows the icon is the program file's own icon group MAINICON (project1.rc).
#include "program_icon.h"

namespace project1 {

std::string_view programIconPng() { return {}; }

}  // namespace project1
