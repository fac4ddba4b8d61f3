// An in-memory file seam for the tests: files are strings, and any call can be made to fail.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace faultseam {

// The calls, as the conversion makes them. A replacement of the transfer file writes into a
// file of its own beside it ("." + name + ".project1-" + a number), which the commit flushes
// (sync), puts in the transfer file's place (replace), flushes the folder of (syncFolder) and
// releases (close).
enum class Call { openForReading, openReplacement, read, write, sync, replace, syncFolder, close };

// Forgets every file, handle, fault, mirror and record; locks hold again.
void reset();

// The files, by path.
std::map<std::string, std::string>& files();

// Makes the nth call (from 1) of that kind since reset() fail with `code`.
void failAt(Call call, int nth, int code);

// Makes the nth write store one byte less than it was given, without an error.
void writeShortAt(int nth);

// Makes `mirror` another path to the file at `path`, one that hides what the file is, as a
// mirror of its folder (bindfs) does: neither the sharing terms nor the file's identity are
// seen through it.
void mirror(const std::string& mirror, const std::string& path);

// A file system whose locks fail: no sharing terms hold there.
void withoutLocks();

// How many handles are open now.
int openHandles();

// For each flush to the disk since reset(), in order: the transfer file whose new content it
// flushed, with the bytes that content held, and whether the flush was of its folder's entry.
struct SyncCall {
    std::string path;
    std::size_t size;
    bool folder = false;
    bool operator==(const SyncCall&) const = default;
};
const std::vector<SyncCall>& syncs();

// The sizes of the writes made since reset(), in order.
const std::vector<std::size_t>& writeSizes();

// What the conversion asked of the seam since reset(), in order, each handle by the order it was
// opened in (#1, #2, ...): "open <path> for reading: #1" (or ": error <code>"), "open a
// replacement of <path>[ for the record #1]: #2" (or ": error <code>"), "read #1",
// "write #2", "commit #2", "abandon #2", "close #1". Repeats in a row stand once, as
// "write #2 ...".
std::vector<std::string> requests();

// How many bytes each read since reset() asked for, and how many it got.
struct ReadCall {
    std::size_t asked;
    std::size_t got;
    bool operator==(const ReadCall&) const = default;
};
const std::vector<ReadCall>& reads();

}  // namespace faultseam
