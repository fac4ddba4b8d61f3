// Test helpers for folders laid out by a case: entries made in the order given, and the
// environment that says where C: lies, kept as it was.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

namespace testsupport {

// Makes one entry below `root`, with the folders above it: a folder ("name/"), a symbolic link
// ("name -> target"), else a file that holds its own name.
inline void makeEntry(const fs::path& root, const std::string& entry) {
    const auto arrow = entry.find(" -> ");
    if (arrow != std::string::npos) {
        const fs::path link = root / fromUtf8(entry.substr(0, arrow));
        fs::create_directories(link.parent_path());
        fs::create_symlink(fromUtf8(entry.substr(arrow + 4)), link);
    } else if (entry.back() == '/') {
        fs::create_directories(root / fromUtf8(entry));
    } else {
        const fs::path file = root / fromUtf8(entry);
        fs::create_directories(file.parent_path());
        writeBytes(file, entry);
    }
}

inline void makeEntries(const fs::path& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) makeEntry(root, entry);
}

// HOME, WINEPREFIX and the XDG folders, set back to what they were when it goes.
class SavedEnvironment {
  public:
    SavedEnvironment() {
        for (const char* name : {"HOME", "WINEPREFIX", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = ::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport
