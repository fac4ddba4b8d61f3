// The in-memory file seam: sharing terms as on Windows, faults on demand.
#include "fault_seam.h"

#include <algorithm>
#include <cstring>

#include "file_seam.h"
#include "run_error.h"

namespace faultseam {
namespace {

// Backs the conversion's file calls with strings held in one shared static state, so tests can
// inspect contents and provoke failures. Opening checks for a sharing conflict and registers a
// handle with its own position; read, write, sync and truncate find the path through that handle.
// Except in close, a planned fault is returned before file contents or handles change. Tests call
// reset() first, then plan faults, because call numbers count from the last reset.
struct OpenFile {
    std::string path;
    bool writing = false;
    std::size_t position = 0;
};

struct State {
    std::map<std::string, std::string> files;
    std::map<conversion::seam::Handle, OpenFile> open;
    conversion::seam::Handle nextHandle = 100;
    std::map<Call, int> calls;
    std::map<std::pair<Call, int>, int> faults;
    int shortWrite = 0;
    std::vector<std::size_t> writes;
    std::vector<ReadCall> reads;
    std::vector<SyncCall> syncs;
};

State& state() {
    static State s;
    return s;
}

// Counts the call; returns the code it must fail with, or 0.
int injected(Call call) {
    State& s = state();
    // Failing calls count too. With failAt(Call::read, 2, 5), the first read gets 0, the second 5
    // and the third 0 again, since the count has moved past the entry.
    const int nth = ++s.calls[call];
    auto it = s.faults.find({call, nth});
    return it == s.faults.end() ? 0 : it->second;
}

// Readers deny writers, writers deny writers: any open together with a writer conflicts.
bool conflicts(const std::string& path, bool writing) {
    for (const auto& [handle, file] : state().open) {
        if (file.path == path && (writing || file.writing)) return true;
    }
    return false;
}

conversion::seam::Handle add(const std::string& path, bool writing) {
    State& s = state();
    const auto handle = s.nextHandle++;
    s.open[handle] = {path, writing, 0};
    return handle;
}

}  // namespace

void reset() { state() = State{}; }

std::map<std::string, std::string>& files() { return state().files; }

void failAt(Call call, int nth, int code) { state().faults[{call, nth}] = code; }

void writeShortAt(int nth) { state().shortWrite = nth; }

int openHandles() { return static_cast<int>(state().open.size()); }

const std::vector<std::size_t>& writeSizes() { return state().writes; }

const std::vector<ReadCall>& reads() { return state().reads; }

const std::vector<SyncCall>& syncs() { return state().syncs; }

}  // namespace faultseam

namespace conversion::seam {

using faultseam::Call;

int openForReading(const std::string& path, Handle& handle) {
    // Cleared first, so every failing return leaves the caller without a handle. A planned fault
    // takes precedence over a missing file, and that over a sharing conflict.
    handle = kNoHandle;
    if (const int code = faultseam::injected(Call::openForReading)) return code;
    if (!faultseam::state().files.count(path)) return kFileNotFound;
    if (faultseam::conflicts(path, false)) return kAccessDenied;
    handle = faultseam::add(path, false);
    return 0;
}

int openForWriting(const std::string& path, Handle& handle, bool& created) {
    handle = kNoHandle;
    created = false;
    if (const int code = faultseam::injected(Call::openForWriting)) return code;
    if (faultseam::conflicts(path, true)) return kAccessDenied;
    // Must come before the next line, where operator[] would insert a missing path and make the
    // file look as if it had existed.
    created = faultseam::state().files.count(path) == 0;
    faultseam::state().files[path].clear();
    handle = faultseam::add(path, true);
    return 0;
}

int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    if (const int code = faultseam::injected(Call::read)) return code;
    auto& file = faultseam::state().open.at(handle);
    const std::string& bytes = faultseam::state().files[file.path];
    // The inner min keeps the unsigned subtraction from wrapping. With 10 bytes, position 8 and
    // capacity 4, got is 2; at the end it is 0, which is still a success.
    got = std::min(capacity, bytes.size() - std::min(bytes.size(), file.position));
    std::memcpy(buffer, bytes.data() + file.position, got);
    file.position += got;
    faultseam::state().reads.push_back({capacity, got});
    return 0;
}

int write(Handle handle, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    // Taken before injected() raises the counter, so both use the same number for this write.
    // shortWrite is 0 by default and never matches, as numbering starts at 1.
    const int nth = faultseam::state().calls[Call::write] + 1;
    if (const int code = faultseam::injected(Call::write)) return code;
    // Records the size asked for, even when the next line stores one byte less. A write that fails
    // by plan leaves no record.
    faultseam::state().writes.push_back(size);
    written = nth == faultseam::state().shortWrite && size > 0 ? size - 1 : size;
    const auto& file = faultseam::state().open.at(handle);
    faultseam::state().files[file.path].append(data, written);
    return 0;
}

int sync(Handle handle) {
    if (const int code = faultseam::injected(Call::sync)) return code;
    const std::string& path = faultseam::state().open.at(handle).path;
    faultseam::state().syncs.push_back({path, faultseam::state().files[path].size()});
    return 0;
}

int syncFolder(Handle handle, const std::string& /*path*/) {
    if (const int code = faultseam::injected(Call::syncFolder)) return code;
    const std::string& path = faultseam::state().open.at(handle).path;
    faultseam::state().syncs.push_back({path, faultseam::state().files[path].size(), true});
    return 0;
}

int truncate(Handle handle) {
    if (const int code = faultseam::injected(Call::truncate)) return code;
    faultseam::state().files[faultseam::state().open.at(handle).path].clear();
    return 0;
}

int close(Handle handle) {
    // A handle that is not open makes at() throw std::out_of_range in the other calls, while erase
    // here simply ignores it.
    faultseam::state().open.erase(handle);  // released even when the close reports a failure
    return faultseam::injected(Call::close);
}

}  // namespace conversion::seam
