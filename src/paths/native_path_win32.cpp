// On Windows the fixed paths are used as they stand.
#include "native_path.h"

namespace paths {

std::string nativePath(std::string_view windowsPath) { return std::string(windowsPath); }

std::string foundPath(const std::string& path) { return path; }

std::optional<std::string> environmentProblem() { return std::nullopt; }

EditionsFound findEditions() { return {}; }

}  // namespace paths
