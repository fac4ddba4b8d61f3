// Windows only: UTF-8, the program's text everywhere (paths, captions, messages), to and from
// the UTF-16 of the wide APIs.
#pragma once

#include <string>

namespace encoding {

std::wstring widen(const std::string& utf8);
std::string narrow(const wchar_t* utf16);

}  // namespace encoding
