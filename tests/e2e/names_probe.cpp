// Opens and creates files as project1 does, through its own file seam and its conversion, by
// paths that Windows programs spell: names_test.py and edges_test.py run it under Wine, as
// project1.exe reaches files, and natively, as the Linux build does, and compare what each
// reached.
//   names_probe <commands>
// Each line of the commands file, fields separated by a tab:
//   R <path>            reads the file: "ok <its bytes in hex>", or "err <run-time error code>"
//   W <path> <token>    creates it, or replaces it, with the token: "ok", or "err <code>"
//   L <path>            lists the folder: "ok" and each name in UTF-8, in hex, or "err"
//   C <record> <path>   converts the record into the transfer file at <path>: "ok", or "err <code>"
//   B <path>            writes the blank transfer file at <path>: "ok", or "err <code>"
//   H <path> <token> <go>  as W, but says "holding" once the token is written, and puts it in
//                       place only once the file <go> exists: a run that is writing meanwhile
// The path is a Windows path in UTF-8 (C:\...). One line of output for each command.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "file_seam.h"
#include "native_path.h"
#include "record_conversion.h"
#include "run_error.h"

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

// Replaces the file with the token; with a `go` file, only once that file exists.
std::string create(const std::string& path, const std::string& token, const std::string& go = "") {
    seam::Handle handle = seam::kNoHandle;
    if (const int code = seam::openReplacement(path, seam::kNoHandle, handle)) {
        return "err " + std::to_string(code);
    }
    std::size_t written = 0;
    int code = seam::write(handle, token.data(), token.size(), written);
    if (!go.empty()) {
        std::printf("holding\n");
        std::fflush(stdout);
        std::error_code error;
        const std::filesystem::path signal(std::u8string(go.begin(), go.end()));
        while (!std::filesystem::exists(signal, error)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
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

// The conversion of the record into the transfer file at `path`, or the blank transfer file
// there, as the program runs either.
std::string run(const std::string& record, const std::string& path) {
    conversion::setTransferFilePath(path);
    try {
        if (record.empty()) {
            conversion::WriteBlankTransferFile();
        } else {
            conversion::ConvertSourceFile(record);
        }
    } catch (const conversion::RunError& error) {
        return "err " + std::to_string(error.code());
    }
    return "ok";
}

// The fields of a command after its letter.
std::vector<std::string> fields(const std::string& rest) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t tab; (tab = rest.find('\t', from)) != std::string::npos; from = tab + 1) {
        out.push_back(rest.substr(from, tab - from));
    }
    out.push_back(rest.substr(from));
    return out;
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
        const std::string command = line.substr(0, tab);
        const std::vector<std::string> f = fields(line.substr(tab + 1));
        std::string result;
        if (command == "R" && f.size() == 1) {
            result = readWhole(paths::nativePath(f[0]));
        } else if (command == "L" && f.size() == 1) {
            result = list(paths::nativePath(f[0]));
        } else if (command == "W" && f.size() == 2) {
            result = create(paths::nativePath(f[0]), f[1]);
        } else if (command == "H" && f.size() == 3) {
            result = create(paths::nativePath(f[0]), f[1], paths::nativePath(f[2]));
        } else if (command == "C" && f.size() == 2) {
            result = run(paths::nativePath(f[0]), paths::nativePath(f[1]));
        } else if (command == "B" && f.size() == 1) {
            result = run("", paths::nativePath(f[0]));
        } else {
            result = "err bad command";
        }
        std::printf("%s\n", result.c_str());
        std::fflush(stdout);
    }
    return 0;
}
