// Elsewhere C: is the C: drive of the user's Wine prefix, where both editions of the
// application live, found as Wine finds it, and so is each name on it.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "facts.h"
#include "name_lookup.h"
#include "native_path.h"
#include "windows_names.h"
#include "wine_prefixes.h"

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

// The prefix that holds each edition, where the search at the start chose one. WINEPREFIX,
// where it is set, names the prefix of both.
struct Chosen {
    std::optional<std::string> paid;
    std::optional<std::string> free;
};
Chosen& chosen() {
    static Chosen prefixes;
    return prefixes;
}

std::string defaultPrefix() {
    const char* variable = winePrefixVariable();
    return variable != nullptr ? variable : (fs::path(homeFolder()) / ".wine").string();
}

std::string driveOf(const std::optional<std::string>& choice) {
    return driveCOf(winePrefixVariable() == nullptr && choice ? *choice : defaultPrefix());
}
std::string paidDrive() { return driveOf(chosen().paid); }
std::string freeDrive() { return driveOf(chosen().free); }

// A Windows path on C: ("C:\\Zorvanith\\...") below the drive, with "/" between its names.
std::string belowC(std::string_view windowsPath) {
    std::string rest(windowsPath.substr(3));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest;
}

// Whether a path below C: lies in the free edition's folders: its first name is, to Windows,
// the first name of the free edition's data folder. The rest of C: is the paid edition's.
bool inFreeEdition(std::string_view rest) {
    const std::string data = belowC(facts::kDataFolder);
    const auto top = [](std::string_view path) { return path.substr(0, path.find('/')); };
    return sameName(top(rest), top(data));
}

// `%s` in `pattern` replaced by each of `values` in turn.
std::string filled(std::string pattern, const std::vector<std::string>& values) {
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = pattern.find("%s", at);
        if (at == std::string::npos) break;
        pattern.replace(at, 2, value);
        at += value.size();
    }
    return pattern;
}

// The prefixes among `prefixes` whose C: holds the folder `windowsFolder`, found as Wine finds
// its names.
std::vector<Prefix> holding(const std::vector<Prefix>& prefixes, std::string_view windowsFolder) {
    std::vector<Prefix> found;
    for (const Prefix& prefix : prefixes) {
        std::error_code error;
        if (fs::is_directory(findPath(driveCOf(prefix.path), belowC(windowsFolder)), error)) {
            found.push_back(prefix);
        }
    }
    return found;
}

}  // namespace

EditionsFound findEditions() {
    EditionsFound result;
    chosen() = {};
    if (winePrefixVariable() != nullptr) return result;
    const std::string home = homeFolder();
    const std::vector<Prefix> prefixes = knownPrefixes(placesOf(home));
    const std::string transfer = facts::kTransferFile;
    const struct {
        const char* name;
        std::string folder;
        std::optional<std::string> Chosen::*prefix;
    } editions[] = {
        {facts::kPaidEditionFolder, transfer.substr(0, transfer.rfind('\\')), &Chosen::paid},
        {facts::kFreeEditionFolder, facts::kDataFolder, &Chosen::free},
    };
    Chosen found;
    for (const auto& edition : editions) {
        const std::vector<Prefix> holders = holding(prefixes, edition.folder);
        if (holders.size() == 1) {
            found.*edition.prefix = holders[0].path;
            result.said.push_back(
                filled(facts::kPrefixFound,
                       {edition.name, edition.folder, holders[0].path, holders[0].manager}));
        } else if (holders.empty()) {
            result.said.push_back(
                filled(facts::kPrefixDefault, {edition.name, edition.folder, defaultPrefix()}));
        } else {
            result.several += filled(facts::kPrefixesSeveral, {edition.name, edition.folder});
            for (const Prefix& holder : holders) {
                result.several += "\n    " + holder.path + " (" + holder.manager + ")";
            }
            result.several += "\n";
        }
    }
    if (!result.several.empty()) {
        result.several += facts::kPrefixesChoose;
        result.said.clear();
        return result;
    }
    chosen() = found;
    return result;
}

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
    const std::string_view below = std::string_view(rest).substr(3);
    return findPath(inFreeEdition(below) ? freeDrive() : paidDrive(), below);
}

std::string foundPath(const std::string& path) {
    for (const std::string& drive : {freeDrive(), paidDrive()}) {
        const bool onDrive = path.size() > drive.size() &&
                             path.compare(0, drive.size(), drive) == 0 && path[drive.size()] == '/';
        if (onDrive) return findPath(drive, std::string_view(path).substr(drive.size()));
    }
    return path;
}

}  // namespace paths
