// What runs cut short leave of the transfer file, for the kill drivers of both platforms.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace cutruns {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the file holds, or nothing where there is none.
inline std::optional<std::string> readIfThere(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return std::nullopt;
    }
    return readBytes(path);
}

// Counts what each cut run left: the earlier file, the new one whole, or neither, which is a
// fault and is printed with how the run was ended.
struct Tally {
    int earlier = 0;
    int whole = 0;
    int faults = 0;
    std::string before;  // what the transfer file held as the run began

    void count(const std::string& now, const std::string& after, int run, const char* ended) {
        if (now == before) {
            ++earlier;
            return;
        }
        if (now == after) {
            ++whole;
        } else {
            ++faults;
            std::printf(
                "run %d (%s): a transfer file of %zu bytes, neither the earlier (%zu) nor the "
                "new one (%zu)\n",
                run, ended, now.size(), before.size(), after.size());
        }
        before = now;
    }

    // For runs that share the transfer file with another program's runs at once: what this run
    // left must be one of the two whole contents, whoever put it there; or no file yet, where
    // there was none to begin with and no run has put one in place since.
    void countEither(const std::optional<std::string>& now, const std::string& one,
                     const std::string& other, int run, const char* ended) {
        if (!now && !seen) {
            ++none;
            return;
        }
        if (now && (*now == one || *now == other)) {
            ++whole;
            seen = true;
            return;
        }
        ++faults;
        if (!now) {
            std::printf("run %d (%s): no transfer file, after one was in place\n", run, ended);
            return;
        }
        std::printf("run %d (%s): a transfer file of %zu bytes, neither whole content (%zu, %zu)\n",
                    run, ended, now->size(), one.size(), other.size());
    }
    int none = 0;       // runs after which there was no transfer file yet
    bool seen = false;  // a whole transfer file has been in place
};

// How a run in a child process ends: 0 done, kRefused when a live run of ours refused it (Access
// denied), kFailed on any other failure.
inline constexpr int kRefused = 3;
inline constexpr int kFailed = 2;

}  // namespace cutruns
