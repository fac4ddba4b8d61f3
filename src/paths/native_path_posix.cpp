// Elsewhere C: is <home>/.wine/drive_c, the C: drive of the user's default Wine prefix, where
// both editions of the application live.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "native_path.h"

namespace paths {
namespace {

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

}  // namespace

std::string nativePath(std::string_view windowsPath) {
    std::string rest(windowsPath);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const bool onDriveC =
        rest.size() >= 3 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':' && rest[2] == '/';
    if (!onDriveC) return rest;
    std::string home = homeFolder();
    if (home.empty() || home.back() != '/') home.push_back('/');
    return home.append(".wine/drive_c/").append(rest, 3);
}

}  // namespace paths
