// File names as Windows programs see them: decoded from UTF-8 to UTF-16 as Wine decodes the
// names on a Linux file system, and compared ignoring case as Windows compares them.
#pragma once

#include <string>
#include <string_view>

namespace paths {

// The name in UTF-16. Bytes that are not UTF-8 become U+FFFD, one for each part that Wine
// counts as one: a lead byte with the continuation bytes taken before the sequence failed, a
// stray byte, or the rest of the name after a lead byte that announces more bytes than follow.
std::u16string windowsName(std::string_view bytes);

// The capital Windows compares a UTF-16 unit by; the unit itself when it has none.
char16_t upcase(char16_t unit);

// The name as Windows compares it, ignoring case: in UTF-16, each unit its capital. Two names
// are one name to Windows when these are equal.
std::u16string comparedName(std::string_view bytes);

// Whether two names are one name to Windows.
bool sameName(std::string_view a, std::string_view b);

// Whether a name matches a file type's pattern as Windows matches it, ignoring case: `*` stands
// for any run of characters, `?` for one.
bool matchesPattern(std::string_view name, std::string_view pattern);

}  // namespace paths
