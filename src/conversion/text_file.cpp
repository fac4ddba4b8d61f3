// TextFile: line reading and writing over the file seam, failures raised at the failing call.
#include "text_file.h"

#include <cstring>
#include <utility>

#include "run_error.h"

namespace conversion {
namespace {

constexpr char kLF = '\x0A';
constexpr char kCR = '\x0D';
constexpr char kCtrlZ = '\x1A';

inline bool endsLine(char c) { return c == kLF || c == kCR || c == kCtrlZ; }

void check(int code) {
    if (code != 0) raiseRunError(code);
}

}  // namespace

TextFile::~TextFile() { release(); }

void TextFile::bind(std::string path) {
    release();
    path_ = std::move(path);
}

void TextFile::openForInput() {
    release();
    check(seam::openForReading(path_, handle_));
    state_ = State::input;
}

void TextFile::openForOutput(const TextFile* source) {
    release();
    const bool reading = source != nullptr && source->state_ == State::input;
    check(seam::openReplacement(path_, reading ? source->handle_ : seam::kNoHandle, handle_));
    state_ = State::output;
}

void TextFile::load() {
    std::size_t got = 0;
    check(seam::read(handle_, buffer_.data(), buffer_.size(), got));
    fill_ = got;
    pos_ = 0;
    atEnd_ = got == 0;
}

void TextFile::readLine(std::string& line) {
    if (state_ == State::closed) raiseRunError(kFileNotOpen);
    if (state_ != State::input) raiseRunError(kFileNotOpenForInput);
    line.clear();
    for (;;) {
        if (pos_ == fill_) {
            if (atEnd_) return;
            load();
            if (atEnd_) return;
        }
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + fill_;
        const char* stop = begin;
        while (stop != end && !endsLine(*stop)) ++stop;
        line.append(begin, stop);
        pos_ += static_cast<std::size_t>(stop - begin);
        if (stop == end) continue;
        if (*stop == kCtrlZ) return;  // not passed over: every later line reads empty
        ++pos_;
        if (*stop == kCR) {
            // CR LF is one line end, even when the LF comes with the next load.
            if (pos_ == fill_ && !atEnd_) load();
            if (pos_ < fill_ && buffer_[pos_] == kLF) ++pos_;
        }
        return;
    }
}

void TextFile::flush() {
    std::size_t written = 0;
    const int code = seam::write(handle_, buffer_.data(), fill_, written);
    if (code != 0 || written != fill_) raiseRunError(kDiskFull);
    fill_ = 0;
}

void TextFile::store(const char* data, std::size_t size) {
    // Bytes that do not fit top the buffer up; the full buffer is written, and so on.
    while (size > kBufferSize - fill_) {
        const std::size_t room = kBufferSize - fill_;
        std::memcpy(buffer_.data() + fill_, data, room);
        fill_ = kBufferSize;
        data += room;
        size -= room;
        flush();
    }
    std::memcpy(buffer_.data() + fill_, data, size);
    fill_ += size;
}

void TextFile::writeLine(std::string_view line) {
    if (state_ == State::closed) raiseRunError(kFileNotOpen);
    if (state_ != State::output) raiseRunError(kFileNotOpenForOutput);
    store(line.data(), line.size());
    store("\r\n", 2);
}

void TextFile::close() {
    if (state_ == State::closed) raiseRunError(kFileNotOpen);
    const bool output = state_ == State::output;
    if (output) {
        if (fill_ > 0) flush();
        // Done means on the disk, and the new content in the file's place in one step; the
        // commit releases the handle.
        if (const int code = seam::commitReplacement(handle_)) raiseRunError(code);
    }
    const seam::Handle handle = std::exchange(handle_, seam::kNoHandle);
    state_ = State::closed;
    fill_ = pos_ = 0;
    if (!output) check(seam::close(handle));
}

void TextFile::abandon() noexcept { release(); }

void TextFile::release() noexcept {
    if (state_ == State::output) {
        seam::abandonReplacement(handle_);
    } else if (state_ == State::input) {
        seam::close(handle_);
    }
    handle_ = seam::kNoHandle;
    state_ = State::closed;
    fill_ = pos_ = 0;
    atEnd_ = false;
}

}  // namespace conversion
