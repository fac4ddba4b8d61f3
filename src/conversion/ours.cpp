// The names of the files of ours beside the transfer file.
#include "ours.h"

#include "run_error.h"
#include "windows_names.h"

namespace conversion::ours {
namespace {

constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kMiddle = ".project1-";

}  // namespace

std::string newName(std::string_view transferName, std::uint32_t random) {
    std::string name = ".";
    name += transferName;
    name += kMiddle;
    // Base-36 digits, lowest first, padded with zeros: 37 gives "110000". Six digits hold fewer
    // values than 32 bits, so two different randoms can give the same name.
    for (std::size_t i = 0; i < kRandomLetters; ++i, random /= kDigits.size()) {
        name += kDigits[random % kDigits.size()];
    }
    return name;
}

bool isOurs(std::string_view name, std::string_view transferName) {
    const std::size_t tail = kMiddle.size() + kRandomLetters;
    // The tail is 10 + 6 = 16 bytes, so at least 18 are needed; this keeps the subtractions below
    // from wrapping.
    if (name.size() <= 1 + tail || name.front() != '.') return false;
    const std::string_view letters = name.substr(name.size() - kRandomLetters);
    if (letters.find_first_not_of(kDigits) != std::string_view::npos) return false;
    if (name.substr(name.size() - tail, kMiddle.size()) != kMiddle) return false;
    // For ".a.txt.project1-110000", 22 bytes long, this compares the 5 bytes "a.txt".
    return paths::sameName(name.substr(1, name.size() - 1 - tail), transferName);
}

bool Looks::add(Found found) {
    switch (found) {
        // The looks go on after a live run is found, so a later tooManyFiles replaces this code.
        case Found::live:
            code = kAccessDenied;
            break;
        case Found::kept:
            keeps = true;
            break;
        case Found::tooManyFiles:
            code = kTooManyOpenFiles;
            return false;
        case Found::left:
        case Found::removed:
            break;
    }
    return true;
}

}  // namespace conversion::ours
