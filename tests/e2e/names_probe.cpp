// Opens and creates files as project1 does, through its own file seam, by paths that Windows
// programs spell: names_test.py runs it under Wine, as project1.exe reaches files, and natively,
// as the Linux build does, and compares what each reached.
//   names_probe <commands>
// Each line of the commands file, fields separated by a tab:
//   R <path>            reads the file: "ok <its bytes in hex>", or "err <run-time error code>"
//   W <path> <token>    creates it, or replaces it, with the token: "ok", or "err <code>"
//   L <path>            lists the folder: "ok" and each name in UTF-8, in hex, or "err"
// The path is a Windows path in UTF-8 (C:\...). One line of output for each command.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "file_seam.h"
#include "native_path.h"

namespace {

namespace seam = conversion::seam;

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string readWhole(const std::string& path) {
    seam::Handle handle = seam::kNoHandle;
    if (const int code = seam::openForReading(path, handle)) return "err " + std::to_string(code);
    std::string bytes;
    char buffer[256];
    for (;;) {
        std::size_t got = 0;
        if (const int code = seam::read(handle, buffer, sizeof buffer, got)) {
            seam::close(handle);
            return "err " + std::to_string(code);
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    seam::close(handle);
    return "ok " + hex(bytes);
}

std::string create(const std::string& path, const std::string& token) {
    seam::Handle handle = seam::kNoHandle;
    if (const int code = seam::openReplacement(path, seam::kNoHandle, handle)) {
        return "err " + std::to_string(code);
    }
    std::size_t written = 0;
    int code = seam::write(handle, token.data(), token.size(), written);
    if (code == 0) code = seam::commitReplacement(handle);
    if (code != 0) {
        seam::abandonReplacement(handle);
        return "err " + std::to_string(code);
    }
    return "ok";
}

// The names as this platform's own listing gives them: under Wine, as Windows programs see
// the names on the disk.
std::string list(const std::string& path) {
    std::error_code error;
    std::string out = "ok";
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(std::u8string(path.begin(), path.end())), error)) {
        const std::u8string name = entry.path().filename().u8string();
        out += " " + hex(std::string(name.begin(), name.end()));
    }
    return error ? "err" : out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: names_probe <commands>\n");
        return 2;
    }
    std::ifstream commands(argv[1], std::ios::binary);
    std::string line;
    while (std::getline(commands, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string rest = line.substr(tab + 1);
        std::string result;
        if (line.compare(0, tab, "R") == 0) {
            result = readWhole(paths::nativePath(rest));
        } else if (line.compare(0, tab, "L") == 0) {
            result = list(paths::nativePath(rest));
        } else if (const auto second = rest.find('\t');
                   line.compare(0, tab, "W") == 0 && second != std::string::npos) {
            result = create(paths::nativePath(rest.substr(0, second)), rest.substr(second + 1));
        } else {
            result = "err bad command";
        }
        std::printf("%s\n", result.c_str());
        std::fflush(stdout);
    }
    return 0;
}
