// BEZDIAKR: transliteration of accented Latin and Russian Cyrillic letters to plain ASCII.
#pragma once

#include <string>

namespace conversion {

// Returns ZNAK with every rule pair of the table replaced, as if scanned from the
// first byte and scanned again from the first byte after each removed sign. Every
// byte string is accepted; bytes that form no rule pair pass unchanged.
// Linear time; the only memory it takes is its own copy of the argument.
std::string BEZDIAKR(std::string ZNAK);

}  // namespace conversion
