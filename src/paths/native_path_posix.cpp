// Elsewhere C: is the C: drive of the user's Wine prefix, where both editions of the
// application live, found as Wine finds it, and so is each name on it.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "facts.h"
#include "name_lookup.h"
#include "native_path.h"

namespace paths {
namespace {

namespace fs = std::filesystem;

// The home folder as GLib finds it: $HOME, else the password database.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

// $WINEPREFIX as Wine reads it: unset and empty alike mean the default prefix.
const char* winePrefixVariable() {
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix != nullptr && *prefix != '\0' ? prefix : nullptr;
}

// The folder of drive C: what the prefix's dosdevices/c: link leads to, which Wine's own
// configuration changes, else <prefix>/drive_c. The kernel follows the link, as it does for
// Wine: a ".." in its target that comes after a link steps out of where that link leads, not
// out of the folder the path spells. So the link's target joined to its folder as text counts
// only where it is the very folder the kernel reaches; where it is not, the kernel's own path
// is taken (measured with Wine 8.0, with dosdevices itself a link to a folder beside another
// drive_c: Wine wrote into that other one). A dangling link is kept as the path of the link
// itself, through which nothing is found, as Wine finds nothing.
fs::path driveC() {
    const char* variable = winePrefixVariable();
    const fs::path prefix =
        variable != nullptr ? fs::path(variable) : fs::path(homeFolder()) / ".wine";
    const fs::path link = prefix / "dosdevices" / "c:";
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(link, error))) return prefix / "drive_c";
    const fs::path target = fs::read_symlink(link, error);
    if (error) return prefix / "drive_c";
    const fs::path asWritten = (link.parent_path() / target).lexically_normal();
    if (fs::equivalent(link, asWritten, error)) return asWritten;
    const fs::path reached = fs::canonical(link, error);
    return error ? link : reached;
}

}  // namespace

std::optional<std::string> environmentProblem() {
    const char* variable = winePrefixVariable();
    if (variable == nullptr || *variable == '/') return std::nullopt;
    std::string problem = facts::kRelativeWinePrefix;
    problem.replace(problem.find("%s"), 2, variable);
    return problem;
}

std::string nativePath(std::string_view windowsPath) {
    std::string rest(windowsPath);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const bool onDriveC =
        rest.size() >= 3 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':' && rest[2] == '/';
    if (!onDriveC) return rest;
    return findPath(driveC().string(), std::string_view(rest).substr(3));
}

std::string foundPath(const std::string& path) {
    const std::string drive = driveC().string();
    const bool onDriveC = path.size() > drive.size() && path.compare(0, drive.size(), drive) == 0 &&
                          path[drive.size()] == '/';
    if (!onDriveC) return path;
    return findPath(drive, std::string_view(path).substr(drive.size()));
}

}  // namespace paths
