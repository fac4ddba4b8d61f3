// The one point where the record conversion reaches the operating system for files.
// One implementation per platform (file_posix.cpp, file_win32.cpp); the tests link a
// fault-injecting one. Every call returns 0 on success or a run-time error code. A path names
// the file that Windows programs reach by it: on Linux a name on C: in another case than the
// one on the disk names the file on the disk (paths::foundPath).
//
// The transfer file is not written where it lies: the new content goes to a file of our own
// beside it, which is put in its place in one step at the end. So at every instant, a run cut
// short included, the transfer file holds what it held before or the whole new content. A file
// that would lose something by that (its other hard links, its owner, its mode or access list,
// its attributes), one whose folder takes no new file or keeps every file it takes, and one
// that the step refuses to replace for what it is (a mount point), is written where it lies
// instead, and only at the end, once the record has been read whole (file_posix.cpp,
// file_win32.cpp). Before a run makes its file it removes those that runs cut short left beside
// the transfer file, and only those (ours.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace conversion::seam {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Opens an existing file for reading, at its start. While it is open others may read the
// file but not write it; the open fails while someone else writes it. What is not a regular
// file once links are followed (a folder, a pipe, a device) is refused, and never waited on.
int openForReading(const std::string& path, Handle& handle);

// Begins to replace the file at `path` (or to create it: its folder must exist). The checks
// are those of an open for writing, and fail the same way, the file left as it is: a missing
// folder, a file that may not be written, one that someone else holds open for writing or
// without allowing writers, one that is not a regular file; and the file that `source` (a
// handle from openForReading, or kNoHandle) is open on, by what it is, whatever path reaches
// it. While the replacement is open others may read the file but not write it. A symbolic
// link keeps pointing where it did: the file it leads to is replaced. A run of ours writing the
// file now, of either build, refuses it (Access denied); too few file descriptors for the
// replacement give "Too many open files".
int openReplacement(const std::string& path, Handle source, Handle& handle);

// Reads up to `capacity` bytes from a file open for reading; `got` is 0 at its end.
int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got);

// Writes `size` bytes of the new content; `written` tells how many were taken.
int write(Handle handle, const char* data, std::size_t size, std::size_t& written);

// Puts the new content in the file's place in one step, with the file and its folder's entry
// on the storage device, and releases the replacement: done when it returns 0. Where the step
// is refused for what the file is, or where the file must be written where it lies, the new
// content is written into it there and flushed. A failure leaves the replacement for
// abandonReplacement.
int commitReplacement(Handle handle);

// Releases a replacement after a failure, never failing: the file is left empty, or as it
// was when the failure was the refusal of the replacing step itself (someone holds the file);
// no file of ours is left beside it.
void abandonReplacement(Handle handle) noexcept;

// Releases a file open for reading (also when it fails).
int close(Handle handle);

}  // namespace conversion::seam
