// TextFile: the buffered line channel to one file, read or written through a 256-byte buffer.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "file_seam.h"

namespace conversion {

class TextFile {
  public:
    static constexpr std::size_t kBufferSize = 256;

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // releases an open file as abandon() does; never throws

    // Binds a path, resetting the variable to closed with an empty buffer. The path is
    // used whole, whatever its length.
    void bind(std::string path);

    // Opens the bound file for input, at its start.
    void openForInput();

    // Opens the bound file for output, to be replaced whole when it is closed: created, or
    // emptied then, never in between. `source`, a file open for input, is refused as the
    // output by what it is, whatever path reaches it ("Access denied").
    void openForOutput(const TextFile* source = nullptr);

    // Reads the next line into `line`, without its line end. LF, CR LF and a lone CR end a
    // line; a Ctrl-Z ends it and every later line; past the end of the file lines are empty.
    void readLine(std::string& line);

    // Stores a line followed by CR LF. Full 256-byte blocks reach the file as they fill.
    void writeLine(std::string_view line);

    // Stores what is left in an output buffer, puts the new content in the file's place in one
    // step, on the disk with its folder's entry, and releases the file. A failure (a failed
    // flush is a failed store, Disk Full) leaves the file open for abandon().
    void close();

    // Releases the file after a failure, never throwing. An output file is left empty, so that
    // no part of what was being written, nor the earlier content, is taken for the new; or as
    // it was, where the step that puts the new content in place was refused (Access denied).
    void abandon() noexcept;

    bool isOpen() const { return state_ != State::closed; }
    const std::string& path() const { return path_; }

  private:
    enum class State { closed, input, output };

    void load();
    void store(const char* data, std::size_t size);
    void flush();
    void release() noexcept;

    std::string path_;
    State state_ = State::closed;
    seam::Handle handle_ = seam::kNoHandle;
    std::array<char, kBufferSize> buffer_{};
    std::size_t fill_ = 0;  // bytes in the buffer
    std::size_t pos_ = 0;   // next byte to read
    bool atEnd_ = false;    // the last load found the end of the file
};

}  // namespace conversion
