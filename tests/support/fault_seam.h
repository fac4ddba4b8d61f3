// An in-memory file seam for the tests: files are strings, and any call can be made to fail.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace faultseam {

enum class Call { openForReading, openForWriting, read, write, sync, syncFolder, truncate, close };

// Forgets every file, handle, fault and record.
void reset();

// The files, by path.
std::map<std::string, std::string>& files();

// Makes the nth call (from 1) of that kind since reset() fail with `code`.
void failAt(Call call, int nth, int code);

// Makes the nth write store one byte less than it was given, without an error.
void writeShortAt(int nth);

// How many handles are open now.
int openHandles();

// For each flush to the disk since reset(), in order: the file and the bytes it held, and
// whether the flush was of the file's entry in its folder.
struct SyncCall {
    std::string path;
    std::size_t size;
    bool folder = false;
    bool operator==(const SyncCall&) const = default;
};
const std::vector<SyncCall>& syncs();

// The sizes of the writes made since reset(), in order.
const std::vector<std::size_t>& writeSizes();

// How many bytes each read since reset() asked for, and how many it got.
struct ReadCall {
    std::size_t asked;
    std::size_t got;
    bool operator==(const ReadCall&) const = default;
};
const std::vector<ReadCall>& reads();

}  // namespace faultseam
