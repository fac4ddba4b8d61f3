// Where the program's fixed Windows paths ("C:\\...") lie on this platform: on Windows as
// they stand; elsewhere C: is the drive of the user's Wine prefix, found as Wine finds it
// ($WINEPREFIX, else <home>/.wine; its dosdevices/c: link, else its drive_c).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paths {

std::string nativePath(std::string_view windowsPath);

// What in the environment keeps the paths from being found (a relative WINEPREFIX, which Wine
// refuses too), as a sentence for the user; nothing when all is well.
std::optional<std::string> environmentProblem();

}  // namespace paths
