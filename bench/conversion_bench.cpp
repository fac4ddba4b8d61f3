// ConvertSourceFile on a record of 13 lines of 64 MB each, beside the floor the 256-byte
// buffer sets: a bare loop reading the same file and writing as many bytes, 256 at a time.
// Peak memory of each conversion is measured in a child process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_ratios.h"
#include "record_conversion.h"

namespace {

namespace fs = std::filesystem;

// Times whole-file conversions against a bare read and write loop, and measures the memory one
// conversion adds. Registration writes two records of about 832 MB each to a temporary directory
// before main starts, even if a filter later skips their benchmarks. The conversions share one
// transfer file, so they must run one after another. After the runs, printRatios compares the
// stored times and then forks a child per record to measure its peak memory.
constexpr std::size_t kLineBytes = 64u << 20;

const fs::path& workDir() {
    static const fs::path dir = [] {
        // The process id keeps benchmark processes running at the same time out of each other's
        // files.
        fs::path d = fs::temp_directory_path() / ("project1-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] { fs::remove_all(workDir()); });
        return d;
    }();
    return dir;
}

// A record of 13 lines, each about 64 MB of the given prose.
fs::path makeRecord(const char* name, const std::string& prose) {
    const fs::path path = workDir() / name;
    // An existing file is returned without looking at its content, so each prose needs a name of
    // its own.
    if (fs::exists(path)) return path;
    std::string line;
    // The loop stops at the first length of kLineBytes or more, overshooting by less than one
    // prose, so this reserve rules out a reallocation.
    line.reserve(kLineBytes + prose.size());
    while (line.size() < kLineBytes) line += prose;
    // Binary mode, so the line ends are written exactly as given.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 13; ++i) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.write("\r\n", 2);
    }
    return path;
}

// The static makes the file once and gives the path a lasting address, which the registered
// benchmarks keep as a pointer.
const fs::path& asciiRecord() {
    static const fs::path p =
        makeRecord("ascii.txt", "Customer John Smith, Main Street 12, invoice 2024/117 paid. ");
    return p;
}
const fs::path& russianRecord() {
    static const fs::path p =
        makeRecord("russian.txt", "Покупатель Иван Петров, улица Мира, дом 12, счёт оплачен. ");
    return p;
}

fs::path transferPath() { return workDir() / "DatZData.txt"; }

// Setting the path and releasing the state stay outside the timed loop; only ConvertSourceFile is
// measured.
void runConvert(benchmark::State& state, const fs::path* record) {
    conversion::setTransferFilePath(transferPath().string());
    for (auto _ : state) conversion::ConvertSourceFile(record->string());
    // The source size, not the output size, so that convert and floor report throughput on the
    // same basis.
    const auto in = fs::file_size(*record);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in));
    conversion::ReleaseModuleState();
}

// What the 256-byte buffer costs alone: read the whole source, write as many bytes as the
// conversion writes, 256 bytes a call, and flush them to the disk as the conversion does.
void runFloor(benchmark::State& state, const fs::path* record) {
    conversion::setTransferFilePath(transferPath().string());
    // One untimed conversion, run only to learn how many bytes the floor has to write.
    conversion::ConvertSourceFile(record->string());
    conversion::ReleaseModuleState();
    const auto outBytes = fs::file_size(transferPath());
    const fs::path floorOut = workDir() / "floor.out";
    // Only the number of bytes and calls matters for the floor; what the buffer holds when it is
    // written does not.
    char buffer[256];
    for (auto _ : state) {
        const int in = ::open(record->c_str(), O_RDONLY);
        const int out = ::open(floorOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Reads to the end of the file, where read returns 0, and discards the data; an error also
        // ends the loop.
        while (::read(in, buffer, sizeof buffer) > 0) {
        }
        // The last call writes the remainder: 600 bytes go out as 256, 256 and 88.
        for (std::uintmax_t left = outBytes; left > 0;) {
            const std::size_t n =
                left < sizeof buffer ? static_cast<std::size_t>(left) : sizeof buffer;
            if (::write(out, buffer, n) != static_cast<ssize_t>(n)) break;
            left -= n;
        }
        ::fsync(out);
        ::close(in);
        ::close(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(*record)));
}

// The second field of statm is the resident size in pages; with pages of 4096 bytes each counts as
// 4 KB. Gives 0 when the file cannot be read.
long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident memory that one conversion adds, in MB, measured in a child process.
double conversionPeakMb(const fs::path& record) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    // The peak in ru_maxrss never falls during a process's life, so in this process the earlier
    // benchmarks would hide what one conversion needs.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The child starts with memory inherited from its parent, which is subtracted from the
        // peak below.
        const long before = residentKb();
        conversion::setTransferFilePath(transferPath().string());
        conversion::ConvertSourceFile(record.string());
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in KB, the unit of residentKb: a start of 20480 and a peak of
        // 430080 make 400 MB.
        const double mb = static_cast<double>(usage.ru_maxrss - before) / 1024.0;
        // The child leaves through _exit, so exit handlers and output buffers copied from the
        // parent do not run or flush a second time.
        if (::write(fds[1], &mb, sizeof mb) != sizeof mb) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    double mb = -1;
    // If the child dies early, its end of the pipe closes and read returns 0 instead of blocking,
    // because the parent has already closed its own write end. The result is then -1.
    if (::read(fds[0], &mb, sizeof mb) != sizeof mb) mb = -1;
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return mb;
}

int registerAll() {
    for (const auto& [name, record] :
         {std::pair{"ascii", &asciiRecord()}, std::pair{"russian", &russianRecord()}}) {
        // printRatios spells these names out in full, including the "/iterations:2" that the fixed
        // count adds.
        const std::string suffix = std::string("/") + name + "_13x64MB";
        benchmark::RegisterBenchmark(("convert" + suffix).c_str(), runConvert, record)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark(("floor" + suffix).c_str(), runFloor, record)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return 0;
}
const int registered = registerAll();

void printRatios() {
    using benchratios::printRatio;
    // An upper limit: with a floor of 2 s, the conversion may take up to 3 s.
    printRatio("ASCII record: conversion time / 256-byte floor time",
               "convert/ascii_13x64MB/iterations:2", "floor/ascii_13x64MB/iterations:2", 1.5,
               false);
    printRatio("Russian record: conversion time / 256-byte floor time",
               "convert/russian_13x64MB/iterations:2", "floor/russian_13x64MB/iterations:2", 1.5,
               false);
    // The memory figures need fresh conversions of both records, so they are skipped when the
    // ASCII conversion was not among the benchmarks run.
    if (benchratios::secondsOf("convert/ascii_13x64MB/iterations:2") <= 0) return;
    // Lines 10 to 13 are held together, plus at most twice the largest other line.
    const double budgetMb = (4.0 * static_cast<double>(kLineBytes) + 2.0 * kLineBytes) / (1 << 20);
    for (const auto& [label, record] :
         {std::pair{"ASCII", &asciiRecord()}, std::pair{"Russian", &russianRecord()}}) {
        // The budget is 4 x 64 + 2 x 64 = 384 MB, and the check below allows 8 MB more, so a peak
        // of up to 392 MB is met.
        const double peak = conversionPeakMb(*record);
        std::printf("  %-58s %8.0f MB (target <= %.0f MB + a few: %s)\n",
                    (std::string(label) + " record: peak memory of one conversion").c_str(), peak,
                    budgetMb, peak <= budgetMb + 8 ? "met" : "MISSED");
    }
}
// Queues the printer before main, which calls it once all benchmarks have finished.
const benchratios::RegisterPrinter printer(printRatios);

}  // namespace
