// The lookup of names, one folder at a time, as Wine does it for Windows programs.
#include "name_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include "windows_names.h"

namespace paths {
namespace {

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

std::string findName(const std::string& folder, const std::string& name) {
    // stat, not lstat: Wine takes a name as it stands only when what it names is there, so a
    // dangling link yields to an entry listed before it that differs only in case (measured
    // with Wine 8.0: C:\t\DatZData.txt wrote into datzdata.txt beside such a link).
    struct stat st {};
    if (::stat(joined(folder, name).c_str(), &st) == 0) return name;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return name;
    const std::u16string wanted = comparedName(name);
    std::string found = name;
    while (const dirent* entry = ::readdir(listing)) {
        if (comparedName(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

std::string findPath(const std::string& root, std::string_view rest) {
    std::string path = root;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (!name.empty()) path = joined(path, findName(path, name));
    }
    return path;
}

}  // namespace paths
