// The one point where the record conversion reaches the operating system for files.
// One implementation per platform (file_posix.cpp, file_win32.cpp); the tests link a
// fault-injecting one. Every call returns 0 on success or a run-time error code. A path names
// the file that Windows programs reach by it: on Linux a name on C: in another case than the
// one on the disk names the file on the disk (paths::foundPath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace conversion::seam {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Opens an existing file for reading, at its start. While it is open others may read the
// file but not write it; the open fails while someone else writes it.
int openForReading(const std::string& path, Handle& handle);

// Opens a file for writing, created or emptied (its folder must exist); `created` tells
// whether this open made it. While it is open others may read it but not write it; the open
// fails, and the file keeps its content, while someone else holds it open for writing or
// without allowing writers.
int openForWriting(const std::string& path, Handle& handle, bool& created);

// Reads up to `capacity` bytes; `got` is 0 at the end of the file.
int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got);

// Writes `size` bytes; `written` tells how many reached the file.
int write(Handle handle, const char* data, std::size_t size, std::size_t& written);

// Makes what was written to the file reach the storage device: done when it returns 0.
int sync(Handle handle);

// Makes the entry of a file newly created in its folder reach the storage device, so that
// the file is found there after a power cut: done when it returns 0. `handle` is the file,
// open still, and `path` the path it was opened by; the folder is the one that got the
// entry, also when the path is a symbolic link to where the file was created.
int syncFolder(Handle handle, const std::string& path);

// Cuts an open file to length 0.
int truncate(Handle handle);

// Releases the handle (also when it fails).
int close(Handle handle);

}  // namespace conversion::seam
