// Runs cut short at random instants on Windows (TerminateProcess), and what they leave of the
// transfer file: the earlier file or the complete new one, whatever the instant; and the next
// run that completes leaves no file of ours beside it.
//   kill_driver.exe <folder> <runs> <seed> [mixed]
// In <folder> it makes a record of 13 lines of 400 KB and the transfer folder; each run
// converts the record (every other run writes the blank file) in a child process of this
// program, which it ends at a random instant of the time a run takes. Exits 1 when a transfer
// file was neither. `mixed`: the caller's record.txt and transfer folder in <folder>, which the
// Linux build's driver writes into at the same time (mixed_kill_test.sh).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "record_conversion.h"
#include "run_error.h"
#include "support/cut_runs.h"
#include "support/fact_paths.h"

namespace {

namespace fs = std::filesystem;

using cutruns::readBytes;

// One run in a child process: this program with "child", on the record in `folder` and the
// transfer file in `transfer`'s transfer folder.
HANDLE startRun(const fs::path& folder, bool blank, const fs::path& transfer = {}) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path into = transfer.empty() ? folder : transfer;
    std::wstring line = L"\"" + std::wstring(self) + L"\" child \"" + folder.wstring() + L"\" \"" +
                        into.wstring() + L"\" " + (blank ? L"blank" : L"convert");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD waitFor(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code;
}

int child(const fs::path& folder, const fs::path& into, bool blank) {
    conversion::setTransferFilePath(testsupport::transferBelow(into).string());
    try {
        if (blank) {
            conversion::WriteBlankTransferFile();
        } else {
            conversion::ConvertSourceFile((folder / "record.txt").string());
        }
    } catch (const conversion::RunError& error) {
        if (error.code() == conversion::kAccessDenied) return cutruns::kRefused;
        std::fprintf(stderr, "run failed: %s\n", error.what());
        return cutruns::kFailed;
    }
    return 0;
}

int others(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != testsupport::kTransferName) ++count;
    }
    return count;
}

// Runs on a transfer file that the Linux build's driver runs on at the same time, both cutting
// theirs short: whatever the two did, the transfer file must hold one of the two whole contents
// (both convert the same record), and a run let through must complete or be refused by a live
// run of the other's, never fail otherwise. The contents are learnt from runs into a transfer
// folder of this driver's own.
int mixed(const fs::path& folder, int runs, std::mt19937& random) {
    const fs::path transfer = testsupport::transferBelow(folder);
    const fs::path own = folder / "windows";
    fs::create_directories(testsupport::transferBelow(own).parent_path());
    const auto started = std::chrono::steady_clock::now();
    waitFor(startRun(folder, false, own));
    const long millis = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - started)
                                              .count());
    const std::string converted = readBytes(testsupport::transferBelow(own));
    waitFor(startRun(folder, true, own));
    const std::string blank = readBytes(testsupport::transferBelow(own));

    cutruns::Tally tally;
    int refused = 0, failed = 0;
    for (int run = 0; run < runs; ++run) {
        const HANDLE process = startRun(folder, run % 2 == 1);
        const long at = std::uniform_int_distribution<long>(0, millis + millis / 5)(random);
        ::Sleep(static_cast<DWORD>(at));
        ::TerminateProcess(process, 9);
        if (waitFor(process) == static_cast<DWORD>(cutruns::kRefused)) ++refused;
        const std::string ended = "ended after " + std::to_string(at) + " ms";
        tally.countEither(cutruns::readIfThere(transfer), blank, converted, run, ended.c_str());
        if (run % 5 == 4) {
            const DWORD code = waitFor(startRun(folder, run % 10 == 4));
            if (code == static_cast<DWORD>(cutruns::kRefused)) {
                ++refused;
            } else if (code != 0) {
                ++failed;
                std::printf("run %d let through: exit code %lu\n", run, code);
            }
            tally.countEither(readBytes(transfer), blank, converted, run, "let through");
        }
    }
    std::printf(
        "Windows build: %d runs ended by TerminateProcess beside the Linux build's (a run taking "
        "%ld ms): %d transfer files seen whole, %d neither; %d runs refused by a live run, %d "
        "failed\n",
        runs, millis, tally.whole, tally.faults, refused, failed);
    return tally.faults == 0 && failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "child") {
        return child(argv[2], argv[3], std::string(argv[4]) == "blank");
    }
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "mixed")) {
        std::fprintf(stderr, "usage: kill_driver.exe <folder> <runs> <seed> [mixed]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = std::atoi(argv[2]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[3])));
    if (argc == 5) return mixed(folder, runs, random);
    fs::remove_all(folder);
    fs::create_directories(testsupport::transferBelow(folder).parent_path());
    const fs::path transfer = testsupport::transferBelow(folder);
    {
        std::ofstream record(folder / "record.txt", std::ios::binary);
        for (int line = 1; line <= 13; ++line) {
            for (int i = 0; i < 40000; ++i) record << "Radek " << line << " ";
            record << "\n";
        }
    }

    const auto started = std::chrono::steady_clock::now();
    waitFor(startRun(folder, false));
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string converted = readBytes(transfer);
    waitFor(startRun(folder, true));
    const std::string blank = readBytes(transfer);
    if (converted.size() < 13 || blank.size() != 48) {
        std::fprintf(stderr, "the runs that were not cut short wrote %zu and %zu bytes\n",
                     converted.size(), blank.size());
        return 1;
    }
    const long millis =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());

    cutruns::Tally tally;
    tally.before = blank;
    for (int run = 0; run < runs; ++run) {
        const bool blankRun = run % 2 == 1;
        const std::string& after = blankRun ? blank : converted;
        const HANDLE process = startRun(folder, blankRun);
        const long at = std::uniform_int_distribution<long>(0, millis + millis / 5)(random);
        ::Sleep(static_cast<DWORD>(at));
        ::TerminateProcess(process, 9);
        waitFor(process);
        const std::string ended = "ended after " + std::to_string(at) + " ms";
        tally.count(readBytes(transfer), after, run, ended.c_str());
    }
    // The next run that completes removes what the cut ones left.
    if (waitFor(startRun(folder, tally.before == converted)) != 0) ++tally.faults;
    const int leftovers = others(transfer.parent_path());
    std::printf(
        "%d runs ended by TerminateProcess (a run taking %ld ms): %d left the earlier "
        "file, %d the new one whole, %d neither; after the next run, %d files beside it\n",
        runs, millis, tally.earlier, tally.whole, tally.faults, leftovers);
    return tally.faults == 0 && leftovers == 0 ? 0 : 1;
}
