// Runs cut short at random instants, and what they leave of the transfer file: it must hold the
// earlier file or the complete new one, whatever the instant, and the next run that completes
// must leave no file of ours beside it.
//   kill_driver <folder> <runs> <seed> large|slow|mixed
// In <folder> it makes a record and the transfer folder; each run converts the record (or,
// every other run, writes the blank file) in a child process, which a kill -9, a SIGTERM or a
// SIGHUP ends at a random instant of the time a run takes. `large`: a record of 13 lines of
// 1.5 MB; `slow`: a record of a few hundred bytes, in a folder whose every write and flush
// takes 4 ms (this program's own write and fsync, which then pass each call on to the C
// library); `mixed`: the caller's record.txt and transfer folder in <folder>, which the Windows
// build's driver writes into at the same time (mixed_kill_test.sh). Prints what the runs left,
// and exits 1 when a transfer file was neither.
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
#include "support/fact_paths.h"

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
        if (error.code() == conversion::kAccessDenied) ::_exit(cutruns::kRefused);
        std::fprintf(stderr, "run failed: %s\n", error.what());
        ::_exit(cutruns::kFailed);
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
        if (entry.path().filename() != testsupport::kTransferName)
            names.push_back(entry.path().filename());
    }
    return names;
}

// The instant, from a run's start to a little after its time, at which a cut run is ended.
timespec randomInstant(std::mt19937& random, long micros, long& at) {
    at = std::uniform_int_distribution<long>(0, micros + micros / 5)(random);
    return timespec{at / 1'000'000, (at % 1'000'000) * 1000};
}

// A run let through, waiting while a live run of the other build refuses it: its exit code.
int letThrough(const fs::path& record, const fs::path& transfer, bool blank) {
    int status = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        status = waitFor(startRun(record, transfer, blank, false));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != cutruns::kRefused) break;
        const timespec wait{0, 100'000'000};
        ::nanosleep(&wait, nullptr);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs on a transfer file that the Windows build's driver runs on at the same time, both
// cutting theirs short: whatever the two did, the transfer file must hold one of the two whole
// contents (both convert the same record), and a run let through must complete or be refused
// by a live run of the other's, never fail otherwise. The contents are learnt from runs into a
// transfer folder of this driver's own. Ends with one run let through.
int mixed(const fs::path& folder, int runs, std::mt19937& random) {
    const fs::path record = folder / "record.txt";
    const fs::path transfer = testsupport::transferBelow(folder);
    const fs::path own = testsupport::transferBelow(folder / "linux");
    // The record and the transfer file are mixed_kill_test.sh's, shared with the Windows
    // build's driver, which that script starts: without them every run would fail alike, and
    // the tally would say nothing.
    if (!fs::exists(record) || !fs::exists(transfer)) {
        std::fprintf(stderr, "mixed: %s and %s must be there (mixed_kill_test.sh makes them)\n",
                     record.c_str(), transfer.c_str());
        return 2;
    }
    fs::create_directories(own.parent_path());
    const auto started = std::chrono::steady_clock::now();
    const int learnt = waitFor(startRun(record, own, false, false));
    const long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    const std::string converted = readBytes(own);
    if (!WIFEXITED(learnt) || WEXITSTATUS(learnt) != 0 ||
        waitFor(startRun(record, own, true, false)) != 0) {
        std::fprintf(stderr, "mixed: the record could not be converted into %s\n", own.c_str());
        return 2;
    }
    const std::string blank = readBytes(own);

    const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
    cutruns::Tally tally;
    int refused = 0, failed = 0;
    for (int run = 0; run < runs; ++run) {
        const pid_t child = startRun(record, transfer, run % 2 == 1, false);
        long at = 0;
        const timespec wait = randomInstant(random, micros, at);
        ::nanosleep(&wait, nullptr);
        ::kill(child, signals[run % 3]);
        const int status = waitFor(child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == cutruns::kRefused) ++refused;
        const std::string ended =
            "signal " + std::to_string(signals[run % 3]) + " after " + std::to_string(at) + " us";
        tally.countEither(cutruns::readIfThere(transfer), blank, converted, run, ended.c_str());
        if (run % 10 == 9) {
            const int code = waitFor(startRun(record, transfer, run % 20 == 9, false));
            if (WIFEXITED(code) && WEXITSTATUS(code) == cutruns::kRefused) {
                ++refused;
            } else if (!WIFEXITED(code) || WEXITSTATUS(code) != 0) {
                ++failed;
                std::printf("run %d let through: exit status %d\n", run, code);
            }
            tally.countEither(readBytes(transfer), blank, converted, run, "let through");
        }
    }
    const int last = letThrough(record, transfer, true);
    if (last != 0) ++failed;
    tally.countEither(readBytes(transfer), blank, converted, runs, "the last, let through");
    std::printf(
        "Linux build: %d runs cut short beside the Windows build's (a run taking %ld us): %d "
        "transfer files seen whole, %d neither; %d runs refused by a live run, %d failed\n",
        runs, micros, tally.whole, tally.faults, refused, failed);
    return tally.faults == 0 && failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kill_driver <folder> <runs> <seed> large|slow|mixed\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = std::atoi(argv[2]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[3])));
    if (std::string(argv[4]) == "mixed") return mixed(folder, runs, random);
    const bool slowly = std::string(argv[4]) == "slow";

    fs::remove_all(folder);
    fs::create_directories(testsupport::transferBelow(folder).parent_path());
    const fs::path record = folder / "record.txt";
    const fs::path transfer = testsupport::transferBelow(folder);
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
        long at = 0;
        const timespec wait = randomInstant(random, micros, at);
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
