// UTF-8 to and from UTF-16 with the system's converters.
#include <windows.h>

#include "utf16.h"

namespace encoding {

std::wstring widen(const std::string& utf8) {
    // MultiByteToWideChar fails on a source length of zero, so empty text returns early.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(const wchar_t* utf16) {
    // With -1 as the source length the count includes the terminating null: L"ab" gives 3, an
    // empty string 1, a failure 0.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16, -1, utf8.data(), length, nullptr, nullptr);
    // Drops the terminating null that the converter wrote.
    utf8.resize(static_cast<std::size_t>(length - 1));
    return utf8;
}

}  // namespace encoding
