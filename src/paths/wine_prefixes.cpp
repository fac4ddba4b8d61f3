// The Wine prefixes of a home folder, from the records the Wine managers keep of them.
#include "wine_prefixes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

namespace paths {
namespace {

namespace fs = std::filesystem;

// A record larger than this is none of the managers' (Lutris writes a game's in a few hundred
// bytes, Steam its list of libraries in a few kilobytes): it is passed over unread.
constexpr std::uintmax_t kLargestRecord = 1 << 20;
// The most entries of one folder looked at: the managers' folders hold a prefix or a record
// per game, and a folder of more is no manager's.
constexpr std::size_t kMostEntries = 4096;
// The deepest nesting of a record followed; a deeper one is malformed.
constexpr int kDeepest = 64;

// The whole of a small regular file, or nothing.
std::optional<std::string> readRecord(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kLargestRecord || error) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kLargestRecord) return std::nullopt;
    }
    return text;
}

// The entries of a folder, sorted, at most kMostEntries of them; none where it cannot be listed.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator() && entries.size() < kMostEntries;
         it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The value of `digits` hexadecimal digits at `at`, or nothing.
std::optional<std::uint32_t> hexAt(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// --- YAML, as Lutris and Bottles write it (PyYAML's block style) ---------------------------

// A double-quoted YAML or JSON string from its opening quote at `at`: its text, and the index
// after its closing quote; nothing where it does not close on the line or its escapes are not
// understood.
std::optional<std::pair<std::string, std::size_t>> doubleQuoted(std::string_view text,
                                                                std::size_t at) {
    std::string out;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return std::make_pair(out, i + 1);
        if (c == '\n') return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'r':
                out += '\r';
                break;
            case ' ':
                out += ' ';
                break;
            case 'x':
            case 'u':
            case 'U': {
                const std::size_t digits = text[i] == 'x' ? 2 : text[i] == 'u' ? 4 : 8;
                auto c32 = hexAt(text, i + 1, digits);
                if (!c32) return std::nullopt;
                i += digits;
                // A surrogate pair, as JSON writes a code point beyond the first plane.
                if (*c32 >= 0xD800 && *c32 < 0xDC00 && text.substr(i + 1, 2) == "\\u") {
                    const auto low = hexAt(text, i + 3, 4);
                    if (low && *low >= 0xDC00 && *low < 0xE000) {
                        *c32 = 0x10000 + ((*c32 - 0xD800) << 10) + (*low - 0xDC00);
                        i += 6;
                    }
                }
                if (*c32 >= 0xD800 && *c32 < 0xE000) return std::nullopt;
                if (*c32 > 0x10FFFF) return std::nullopt;
                appendUtf8(out, *c32);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// A YAML scalar as a value stands on its line: quoted, or plain up to a comment.
std::optional<std::string> yamlScalar(std::string_view value) {
    if (value.empty()) return std::nullopt;
    if (value[0] == '"') {
        const auto quoted = doubleQuoted(value, 0);
        if (!quoted) return std::nullopt;
        return quoted->first;
    }
    if (value[0] == '\'') {
        std::string out;
        for (std::size_t i = 1; i < value.size(); ++i) {
            if (value[i] != '\'') {
                out += value[i];
            } else if (i + 1 < value.size() && value[i + 1] == '\'') {
                out += '\'';
                ++i;
            } else {
                return out;
            }
        }
        return std::nullopt;
    }
    // Block scalars, flow collections, anchors and aliases are no manager's way with a path.
    if (std::string_view("|>{[&*!").find(value[0]) != std::string_view::npos) return std::nullopt;
    const auto comment = value.find(" #");
    return std::string(trimmed(value.substr(0, comment)));
}

// Each scalar of a YAML mapping, with the keys that lead to it joined by "/": for Lutris'
// "game:\n  prefix: /x", {"game/prefix", "/x"}. Sequences are passed over; a plain scalar that
// PyYAML folded onto the lines below it is joined again.
std::vector<std::pair<std::string, std::string>> yamlScalars(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::pair<std::size_t, std::string>> keys;  // indentation, key
    bool folding = false;  // the last value is a plain scalar that may go on below
    std::size_t foldIndent = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        const auto indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos) continue;
        const std::string_view content = trimmed(line.substr(indent));
        if (content.empty() || content[0] == '#' || content == "---") continue;
        if (content[0] == '-' && (content.size() == 1 || content[1] == ' ')) {
            folding = false;
            continue;
        }
        std::size_t colon = std::string_view::npos;
        std::string key;
        if (content[0] == '"' || content[0] == '\'') {
            const auto close = content.find(content[0], 1);
            if (close != std::string_view::npos && close + 1 < content.size() &&
                content[close + 1] == ':') {
                key = std::string(content.substr(1, close - 1));
                colon = close + 1;
            }
        } else {
            for (auto at = content.find(':'); at != std::string_view::npos;
                 at = content.find(':', at + 1)) {
                if (at + 1 == content.size() || content[at + 1] == ' ') {
                    colon = at;
                    break;
                }
            }
            if (colon != std::string_view::npos)
                key = std::string(trimmed(content.substr(0, colon)));
        }
        if (colon == std::string_view::npos) {
            if (folding && indent > foldIndent) {
                found.back().second += ' ';
                found.back().second += content;
            }
            continue;
        }
        while (!keys.empty() && keys.back().first >= indent) keys.pop_back();
        std::string path;
        for (const auto& [level, name] : keys) path += name + "/";
        path += key;
        const std::string_view value = trimmed(content.substr(colon + 1));
        folding = false;
        if (value.empty()) {
            keys.emplace_back(indent, key);
            continue;
        }
        if (auto scalar = yamlScalar(value)) {
            found.emplace_back(path, std::move(*scalar));
            folding = value[0] != '"' && value[0] != '\'';
            foldIndent = indent;
        }
    }
    return found;
}

// --- Valve's KeyValues (libraryfolders.vdf) ----------------------------------------------

// Each string value of a KeyValues text with the keys that lead to it, joined by "/" in lower
// case: for `"libraryfolders" { "0" { "path" "/x" } }`, {"libraryfolders/0/path", "/x"}.
// Nothing where it is malformed.
std::vector<std::pair<std::string, std::string>> vdfValues(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::string> keys;
    std::optional<std::string> key;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) i = text.size();
        } else if (c == '{') {
            if (!key || keys.size() >= kDeepest) return {};
            keys.push_back(*std::exchange(key, std::nullopt));
            ++i;
        } else if (c == '}') {
            if (key || keys.empty()) return {};
            keys.pop_back();
            ++i;
        } else {
            std::string token;
            if (c == '"') {
                // Valve's own escapes: \\ \" \n \t.
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < text.size()) {
                        const char next = text[++i];
                        token += next == 'n' ? '\n' : next == 't' ? '\t' : next;
                    } else {
                        token += text[i];
                    }
                }
                if (i == text.size()) return {};
                ++i;
            } else {
                while (i < text.size() &&
                       std::string_view(" \t\r\n{}\"").find(text[i]) == std::string_view::npos) {
                    token += text[i++];
                }
            }
            if (!key) {
                std::transform(token.begin(), token.end(), token.begin(), [](unsigned char ch) {
                    return static_cast<char>(std::tolower(ch));
                });
                key = std::move(token);
            } else {
                std::string path;
                for (const std::string& name : keys) path += name + "/";
                found.emplace_back(path + *key, std::move(token));
                key.reset();
            }
        }
    }
    if (key || !keys.empty()) return {};
    return found;
}

// --- JSON (Heroic's configuration) --------------------------------------------------------

// Each string value of a JSON text with the keys that lead to it, joined by "/" (an array's
// items by their index): for `{"game": {"winePrefix": "/x"}}`, {"game/winePrefix", "/x"}.
// Nothing where it is malformed.
class JsonStrings {
  public:
    explicit JsonStrings(std::string_view text) : text_(text) {}

    std::vector<std::pair<std::string, std::string>> read() {
        if (!value("", 0)) return {};
        space();
        if (at_ != text_.size()) return {};
        return std::move(found_);
    }

  private:
    void space() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    std::optional<std::string> string() {
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        const auto quoted = doubleQuoted(text_, at_);
        if (!quoted) return std::nullopt;
        at_ = quoted->second;
        return quoted->first;
    }
    bool value(const std::string& path, int depth) {
        if (depth > kDeepest) return false;
        space();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') {
            auto text = string();
            if (!text) return false;
            found_.emplace_back(path, std::move(*text));
            return true;
        }
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            ++at_;
            space();
            if (at_ < text_.size() && text_[at_] == (object ? '}' : ']')) {
                ++at_;
                return true;
            }
            for (int index = 0;; ++index) {
                std::string key = std::to_string(index);
                if (object) {
                    space();
                    auto name = string();
                    if (!name) return false;
                    key = std::move(*name);
                    space();
                    if (!literal(":")) return false;
                }
                if (!value(path.empty() ? key : path + "/" + key, depth + 1)) return false;
                space();
                if (literal(",")) continue;
                return literal(object ? "}" : "]");
            }
        }
        if (literal("true") || literal("false") || literal("null")) return true;
        const auto start = at_;
        while (at_ < text_.size() &&
               std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
        return at_ > start;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<std::pair<std::string, std::string>> found_;
};

// --- The managers ------------------------------------------------------------------------

// A path as a manager wrote it: "~" and "~/..." are the home folder's, as Lutris and Heroic
// expand them; a relative one is none.
std::optional<fs::path> written(const std::string& path, const Places& places) {
    if (path == "~") return fs::path(places.home);
    if (path.rfind("~/", 0) == 0) return fs::path(places.home) / path.substr(2);
    if (path.empty() || path[0] != '/') return std::nullopt;
    return fs::path(path);
}

class Finder {
  public:
    explicit Finder(const Places& places) : places_(places) {}

    // A folder a manager names as a prefix; a Proton prefix keeps Wine's one in its "pfx".
    void add(const fs::path& prefix, const char* manager) {
        for (const fs::path& candidate : {prefix, prefix / "pfx"}) {
            struct stat drive {};
            if (::stat(driveCOf(candidate.string()).c_str(), &drive) != 0 ||
                !S_ISDIR(drive.st_mode)) {
                continue;
            }
            if (seen_.insert({drive.st_dev, drive.st_ino}).second) {
                found_.push_back({candidate.lexically_normal().string(), manager});
            }
            return;
        }
    }
    void addWritten(const std::string& path, const char* manager) {
        if (const auto prefix = written(path, places_)) add(*prefix, manager);
    }
    // Every folder in `folder`, each a prefix: winetricks, PlayOnLinux, CrossOver, Bottles.
    void addEach(const fs::path& folder, const char* manager) {
        for (const fs::path& entry : entriesOf(folder)) add(entry, manager);
    }

    std::vector<Prefix> found() { return std::move(found_); }

  private:
    const Places& places_;
    std::set<std::pair<dev_t, ino_t>> seen_;
    std::vector<Prefix> found_;
};

// Lutris: a game's record (games/<slug>-<time>.yml) names its prefix as game: prefix:. Lutris
// keeps them in its configuration folder, since 0.5.13 in its data folder; its Flatpak in its
// own.
void lutris(Finder& finder, const Places& places) {
    const fs::path flatpak = fs::path(places.home) / ".var/app/net.lutris.Lutris";
    for (const fs::path& folder :
         {fs::path(places.configHome) / "lutris/games", fs::path(places.dataHome) / "lutris/games",
          flatpak / "config/lutris/games", flatpak / "data/lutris/games"}) {
        for (const fs::path& record : entriesOf(folder)) {
            if (!endsWith(record.filename().string(), ".yml")) continue;
            const auto text = readRecord(record);
            if (!text) continue;
            for (const auto& [key, value] : yamlScalars(*text)) {
                if (key == "game/prefix") finder.addWritten(value, "Lutris");
            }
        }
    }
}

// Bottles: each bottle a folder of its bottles/ folder, and those kept elsewhere named by the
// programs of its library (library.yml: <id>: bottle: path:, relative to bottles/).
void bottles(Finder& finder, const Places& places) {
    for (const fs::path& base :
         {fs::path(places.dataHome) / "bottles",
          fs::path(places.home) / ".var/app/com.usebottles.bottles/data/bottles"}) {
        finder.addEach(base / "bottles", "Bottles");
        const auto text = readRecord(base / "library.yml");
        if (!text) continue;
        for (const auto& [key, value] : yamlScalars(*text)) {
            if (!endsWith(key, "/bottle/path") || value.empty()) continue;
            finder.add(value[0] == '/' ? fs::path(value) : base / "bottles" / value, "Bottles");
        }
    }
}

// Steam: each library that libraryfolders.vdf lists (its own folder among them) keeps a Proton
// prefix per game, steamapps/compatdata/<id>/pfx. Steam's own folder is where ~/.steam leads,
// or in the data folder; its Flatpak's in the Flatpak's home.
void steam(Finder& finder, const Places& places) {
    const fs::path home(places.home);
    const fs::path flatpak = home / ".var/app/com.valvesoftware.Steam";
    std::vector<fs::path> libraries;
    for (const fs::path& root :
         {home / ".steam/steam", home / ".steam/root", fs::path(places.dataHome) / "Steam",
          home / ".local/share/Steam", flatpak / ".local/share/Steam", flatpak / "data/Steam"}) {
        libraries.push_back(root);
        for (const char* list : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            const auto text = readRecord(root / list);
            if (!text) continue;
            for (const auto& [key, value] : vdfValues(*text)) {
                // Since 2021 each library is a block with its "path"; before, a number and the
                // path itself.
                const auto slash = key.find('/');
                const std::string last = key.substr(key.rfind('/') + 1);
                const bool numbered =
                    slash != std::string::npos && key.find('/', slash + 1) == std::string::npos &&
                    !last.empty() && std::all_of(last.begin(), last.end(), [](unsigned char ch) {
                        return std::isdigit(ch) != 0;
                    });
                if ((last == "path" || numbered) && !value.empty() && value[0] == '/') {
                    libraries.emplace_back(value);
                }
            }
        }
    }
    for (const fs::path& library : libraries) {
        for (const fs::path& game : entriesOf(library / "steamapps/compatdata")) {
            finder.add(game / "pfx", "Steam");
        }
    }
}

// Heroic: each game's settings (GamesConfig/<app>.json: {"<app>": {"winePrefix": ...}}), and
// the default prefix of games that keep no prefix of their own: config.json's, else
// ~/Games/Heroic/Prefixes/default. The Flatpak keeps them in its own configuration folder.
void heroic(Finder& finder, const Places& places) {
    for (const fs::path& base :
         {fs::path(places.configHome) / "heroic",
          fs::path(places.home) / ".var/app/com.heroicgameslauncher.hgl/config/heroic"}) {
        for (const fs::path& record : entriesOf(base / "GamesConfig")) {
            if (!endsWith(record.filename().string(), ".json")) continue;
            const auto text = readRecord(record);
            if (!text) continue;
            for (const auto& [key, value] : JsonStrings(*text).read()) {
                if (std::count(key.begin(), key.end(), '/') == 1 && endsWith(key, "/winePrefix")) {
                    finder.addWritten(value, "Heroic");
                }
            }
        }
        if (const auto text = readRecord(base / "config.json")) {
            for (const auto& [key, value] : JsonStrings(*text).read()) {
                if (key == "defaultSettings/winePrefix") finder.addWritten(value, "Heroic");
            }
        }
    }
    finder.add(fs::path(places.home) / "Games/Heroic/Prefixes/default", "Heroic");
}

// An XDG folder as the variable sets it: an absolute path, else the default below home.
std::string xdgFolder(const char* variable, const std::string& home, const char* below) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
    return (fs::path(home) / below).string();
}

}  // namespace

Places placesOf(const std::string& home) {
    return {home, xdgFolder("XDG_DATA_HOME", home, ".local/share"),
            xdgFolder("XDG_CONFIG_HOME", home, ".config")};
}

// The kernel follows the link, as it does for Wine: a ".." in its target that comes after a
// link steps out of where that link leads, not out of the folder the path spells. So the
// link's target joined to its folder as text counts only where it is the very folder the
// kernel reaches; where it is not, the kernel's own path is taken (measured with Wine 8.0, with
// dosdevices itself a link to a folder beside another drive_c: Wine wrote into that other one).
// A dangling link is kept as the path of the link itself, through which nothing is found, as
// Wine finds nothing.
std::string driveCOf(const std::string& prefix) {
    const fs::path link = fs::path(prefix) / "dosdevices" / "c:";
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(link, error))) {
        return (fs::path(prefix) / "drive_c").string();
    }
    const fs::path target = fs::read_symlink(link, error);
    if (error) return (fs::path(prefix) / "drive_c").string();
    const fs::path asWritten = (link.parent_path() / target).lexically_normal();
    if (fs::equivalent(link, asWritten, error)) return asWritten.string();
    const fs::path reached = fs::canonical(link, error);
    return error ? link.string() : reached.string();
}

std::vector<Prefix> knownPrefixes(const Places& places) {
    Finder finder(places);
    const fs::path home(places.home);
    finder.add(home / ".wine", "Wine's default");
    lutris(finder, places);
    bottles(finder, places);
    finder.addEach(fs::path(places.dataHome) / "wineprefixes", "winetricks");
    finder.addEach(home / ".PlayOnLinux/wineprefix", "PlayOnLinux");
    finder.addEach(home / ".cxoffice", "CrossOver");
    steam(finder, places);
    heroic(finder, places);
    return finder.found();
}

}  // namespace paths
