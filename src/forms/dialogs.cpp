// The file-open dialog component: what it asks of the platform, and the name it accepts.
#include "dialogs.h"

#include <filesystem>
#include <string_view>

#include "forms.h"

namespace forms {
namespace {

// "Label|pattern|Label|pattern…"; a filter without "|" is one pattern, shown as it is.
std::vector<platform::FileType> fileTypes(const std::string& filter) {
    std::vector<platform::FileType> types;
    if (filter.empty()) return types;
    // A lone pattern such as "*.txt" serves as both label and pattern.
    if (filter.find('|') == std::string::npos) return {{filter, filter}};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto bar = filter.find('|', start);
        // For the last part bar is npos; the count is then larger than what is left, and substr
        // stops at the end.
        parts.push_back(filter.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // "Text|*.txt|All|*.*" splits into four parts and gives two types; a label left without a
    // pattern is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) types.push_back({parts[i], parts[i + 1]});
    return types;
}

bool hasExtension(std::string_view path) {
    // For "a.b/file" this is "file", so a dot in a directory name does not count. With no
    // separator, npos + 1 wraps to 0 and the whole path is kept.
    const auto name = path.substr(path.find_last_of("\\/") + 1);
    return name.find('.') != std::string_view::npos;
}

bool fileExists(const std::string& utf8Path) {
    // A char8_t string is read as UTF-8, whereas a plain char string on Windows would be read in
    // the system code page.
    const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

}  // namespace

bool TOpenDialog::Execute() {
    std::string extension = DefaultExt;
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);

    platform::OpenDialogRequest request;
    request.title = Title;
    request.initialDir = InitialDir;
    request.fileTypes = fileTypes(Filter);
    request.defaultExt = extension;
    request.fileName = FileName;
    request.sizing = Options.count(ofEnableSizing) != 0;
    request.detailView = Options.count(ofViewDetail) != 0;
    if (const auto* form = dynamic_cast<const TForm*>(Owner()); form && form->Visible()) {
        request.owner = form->Handle();
    }

    const std::optional<std::string> chosen = platform::showOpenDialog(request);
    // Cancelling leaves FileName as it was.
    if (!chosen) return false;
    FileName = *chosen;
    // The platforms' dialogs differ on the default extension: it is applied here.
    if (!extension.empty() && !hasExtension(FileName) && !fileExists(FileName)) {
        FileName += "." + extension;
    }
    return true;
}

}  // namespace forms
