// Runs cut short at random instants, and what they leave of the transfer file: it must hold the
// earlier file or the complete new one, whatever the instant, and the next run that completes
// must leave no file of ours beside it.
//   kill_driver <folder> <runs> <seed> large|slow
// In <folder> it makes a record and the transfer folder; each run converts the record (or,
// every other run, writes the blank file) in a child process, which a kill -9, a SIGTERM or a
// SIGHUP ends at a random instant of the time a run takes. `large`: a record of 13 lines of
// 1.5 MB; `slow`: a record of a few hundred bytes, in a folder whose every write and flush
// takes 4 ms (this program's own write and fsync, which then pass each call on to the C
// library). Prints what the runs left, and exits 1 when a transfer file was neither.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "record_conversion.h"
#include "run_error.h"
#include "support/cut_runs.h"

namespace {

bool slow = false;  // set in the child of a slow run

void pause4ms() {
    const timespec wait{0, 4'000'000};
    ::nanosleep(&wait, nullptr);
}

bool regularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (slow && regularFile(fd)) pause4ms();
    auto* real =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    return real(fd, data, size);
}

extern "C" int fsync(int fd) {
    if (slow) pause4ms();
    auto* real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

namespace fs = std::filesystem;

using cutruns::readBytes;

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One run in a child process: the conversion or the blank file. Its exit code is 0 when done.
pid_t startRun(const fs::path& record, const fs::path& transfer, bool blank, bool slowly) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    slow = slowly;
    conversion::setTransferFilePath(transfer.string());
    try {
        if (blank) {
            conversion::WriteBlankTransferFile();
        } else {
            conversion::ConvertSourceFile(record.string());
        }
    } catch (const conversion::RunError& error) {
        std::fprintf(stderr, "run failed: %s\n", error.what());
        ::_exit(2);
    }
    ::_exit(0);
}

int waitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The names in the transfer folder but the transfer file's: files of ours left behind.
std::vector<std::string> others(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "DatZData.txt") names.push_back(entry.path().filename());
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kill_driver <folder> <runs> <seed> large|slow\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = std::atoi(argv[2]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[3])));
    const bool slowly = std::string(argv[4]) == "slow";

    fs::remove_all(folder);
    fs::create_directories(folder / "WooFqDaz9");
    const fs::path record = folder / "record.txt";
    const fs::path transfer = folder / "WooFqDaz9" / "DatZData.txt";
    std::string bytes;
    for (int line = 1; line <= 13; ++line) {
        const std::string text = "Řádek " + std::to_string(line) + " Жук ";
        std::string lineBytes;
        while (lineBytes.size() < (slowly ? 40u : 1'500'000u)) lineBytes += text;
        bytes += lineBytes + "\n";
    }
    writeBytes(record, bytes);

    // The two contents a completed run leaves, and how long one takes.
    const auto started = std::chrono::steady_clock::now();
    waitFor(startRun(record, transfer, false, slowly));
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string converted = readBytes(transfer);
    waitFor(startRun(record, transfer, true, slowly));
    const std::string blank = readBytes(transfer);
    if (converted.size() < 13 || blank.size() != 48) {
        std::fprintf(stderr, "the runs that were not cut short wrote %zu and %zu bytes\n",
                     converted.size(), blank.size());
        return 1;
    }
    const long micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();

    const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
    cutruns::Tally tally;
    tally.before = blank;
    int leftovers = 0, completed = 0, left = 0;
    for (int run = 0; run < runs; ++run) {
        const bool blankRun = run % 2 == 1;
        const std::string& after = blankRun ? blank : converted;
        const pid_t child = startRun(record, transfer, blankRun, slowly);
        // A random instant of the time a run takes, from its very start to a little after.
        const long at = std::uniform_int_distribution<long>(0, micros + micros / 5)(random);
        const timespec wait{at / 1'000'000, (at % 1'000'000) * 1000};
        ::nanosleep(&wait, nullptr);
        ::kill(child, signals[run % 3]);
        waitFor(child);
        const std::string ended =
            "signal " + std::to_string(signals[run % 3]) + " after " + std::to_string(at) + " us";
        tally.count(readBytes(transfer), after, run, ended.c_str());
        // Every tenth run is let through: it must remove what the cut ones left.
        if (run % 10 == 9) {
            left += static_cast<int>(others(transfer.parent_path()).size());
            const bool blankNext = tally.before == converted;
            if (waitFor(startRun(record, transfer, blankNext, slowly)) != 0) ++tally.faults;
            tally.before = readBytes(transfer);
            ++completed;
            if (!others(transfer.parent_path()).empty()) {
                ++leftovers;
                for (const std::string& name : others(transfer.parent_path())) {
                    std::printf("after a completed run, left beside it: %s\n", name.c_str());
                }
            }
        }
    }
    std::printf(
        "%d runs cut short (%s, a run taking %ld us): %d left the earlier file, %d the "
        "new one whole, %d neither; %d files of ours were left beside it, and %d of %d "
        "completed runs after them left any\n",
        runs, slowly ? "a slow folder" : "a large record", micros, tally.earlier, tally.whole,
        tally.faults, left, leftovers, completed);
    return tally.faults == 0 && leftovers == 0 ? 0 : 1;
}
