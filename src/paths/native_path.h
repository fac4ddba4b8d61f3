// Where the program's fixed Windows paths ("C:\\...") lie on this platform: on Windows as
// they stand; elsewhere C: is the drive of the user's default Wine prefix.
#pragma once

#include <string>
#include <string_view>

namespace paths {

std::string nativePath(std::string_view windowsPath);

}  // namespace paths
