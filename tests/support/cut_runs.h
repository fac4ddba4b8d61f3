// What runs cut short leave of the transfer file, for the kill drivers of both platforms.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace cutruns {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    // left must be one of the two whole contents, whoever put it there.
    void countEither(const std::string& now, const std::string& one, const std::string& other,
                     int run, const char* ended) {
        if (now == one || now == other) {
            ++whole;
            return;
        }
        ++faults;
        std::printf("run %d (%s): a transfer file of %zu bytes, neither whole content (%zu, %zu)\n",
                    run, ended, now.size(), one.size(), other.size());
    }
};

// How a run in a child process ends: 0 done, kRefused when a live run of ours refused it (Access
// denied), kFailed on any other failure.
inline constexpr int kRefused = 3;
inline constexpr int kFailed = 2;

}  // namespace cutruns
