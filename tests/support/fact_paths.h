// The program's fixed paths on C: as the tests lay them out below a drive_c folder, and in
// other cases than the program spells them: taken from the facts, so that a transfer file or
// data folder moved there moves the tests' files with it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "facts.h"

namespace testsupport {

// A path on C: as it stands below drive_c: "C:\A\B" is "A/B".
inline std::string belowC(std::string_view onC) {
    std::string below(onC.substr(3));
    for (char& c : below) {
        if (c == '\\') c = '/';
    }
    return below;
}

// The path in ASCII capitals or small letters alone, as another program may have made it.
inline std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
inline std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

inline const std::string kTransferBelowC = belowC(facts::kTransferFile);
inline const std::string kTransferFolderBelowC =
    kTransferBelowC.substr(0, kTransferBelowC.find_last_of('/'));
inline const std::string kTransferName =
    kTransferBelowC.substr(kTransferBelowC.find_last_of('/') + 1);
inline const std::string kDataBelowC = belowC(facts::kDataFolder);
// The first folder below C: of each, which a test makes or leaves missing.
inline const std::string kTransferTop = kTransferBelowC.substr(0, kTransferBelowC.find('/'));
inline const std::string kDataTop = kDataBelowC.substr(0, kDataBelowC.find('/'));

// The transfer file below a folder that stands for C:, spelled as this system spells paths.
inline std::filesystem::path transferBelow(const std::filesystem::path& drive) {
    return drive / std::filesystem::path(kTransferBelowC).make_preferred();
}

}  // namespace testsupport
