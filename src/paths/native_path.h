// Where the program's fixed Windows paths ("C:\\...") lie on this platform: on Windows as
// they stand; elsewhere C: is the drive of the user's Wine prefix, found as Wine finds it
// ($WINEPREFIX, else <home>/.wine; its dosdevices/c: link, else its drive_c), and each name on
// it is found as Wine finds it for Windows programs, whatever its case (name_lookup.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paths {

std::string nativePath(std::string_view windowsPath);

// A path of this platform as Windows programs reach it: on C: each name found as Wine finds
// it; elsewhere, and on Windows, the path as it stands. Every path the program opens, creates,
// tests or lists goes through here.
std::string foundPath(const std::string& path);

// Where WINEPREFIX is not set, the Linux build finds each edition's prefix itself: the one of
// the Wine managers' prefixes, ~/.wine among them, whose C: holds the edition's folder, else
// ~/.wine. `said`: a line for each edition, which prefix holds it, for standard error. Where
// several prefixes hold one edition's folder, none is chosen: `several` says which and how to
// choose one. Elsewhere, and with WINEPREFIX set, there is nothing to find or say.
struct EditionsFound {
    std::vector<std::string> said;
    std::string several;
};
EditionsFound findEditions();

// What in the environment keeps the paths from being found (a relative WINEPREFIX, which Wine
// refuses too), as a sentence for the user; nothing when all is well.
std::optional<std::string> environmentProblem();

}  // namespace paths
