// The Wine prefixes of a home folder: the default one, ~/.wine, and those the usual Wine
// managers made, each read from the manager's own record of its prefixes where it keeps one,
// else from its default folder. Only small records are read and folders listed one level deep:
// the home folder is never walked. A record that is missing, unreadable, malformed or too large
// is passed over.
#pragma once

#include <string>
#include <vector>

namespace paths {

// Where the managers keep their files: the home folder, and the data and configuration
// folders of the XDG rules ($XDG_DATA_HOME and $XDG_CONFIG_HOME where they hold absolute
// paths, else ~/.local/share and ~/.config).
struct Places {
    std::string home;
    std::string dataHome;
    std::string configHome;
};

Places placesOf(const std::string& home);  // the XDG folders as the environment sets them

struct Prefix {
    std::string path;     // as the manager names it, "~" taken for the home folder
    std::string manager;  // who made it: "Wine's default" for ~/.wine, else the manager's name
};

// The prefixes whose C: exists (as Wine finds it, its dosdevices/c: link included), ~/.wine
// first and then by manager, each once however many records or paths name it.
std::vector<Prefix> knownPrefixes(const Places& places);

// The folder of drive C: of the prefix, as Wine finds it: what its dosdevices/c: link leads
// to, else <prefix>/drive_c.
std::string driveCOf(const std::string& prefix);

}  // namespace paths
