// The in-memory file seam: sharing terms as on Windows, the transfer file replaced in one step,
// faults on demand.
#include "fault_seam.h"

#include <algorithm>
#include <cstring>

#include "file_seam.h"
#include "run_error.h"

namespace faultseam {
namespace {

using conversion::seam::Handle;

// The first open since a reset gets 100, which the log shows as #1.
constexpr Handle kFirstHandle = 100;

// What a handle stands for. A reader uses `path` and `position`. A writer gathers its bytes in the
// file named by `ours`, and `path` keeps its earlier content until the commit.
struct OpenFile {
    std::string path;  // as opened
    bool writing = false;
    std::size_t position = 0;  // reading
    // Writing: our file beside `path`, until it is put in its place.
    std::string ours;
    bool placed = false;
    // Set when the replace step failed with access denied. Abandoning then leaves the content at
    // `path` alone instead of emptying it.
    bool refused = false;
};

struct State {
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> mirrors;  // mirror path, path
    bool locks = true;
    std::map<Handle, OpenFile> open;
    Handle nextHandle = kFirstHandle;
    int nextOurs = 1;
    std::map<Call, int> calls;
    // Keyed by the kind of call and its number, from 1. A fault fires once, as the count then
    // moves past it.
    std::map<std::pair<Call, int>, int> faults;
    int shortWrite = 0;
    std::vector<std::size_t> writes;
    std::vector<ReadCall> reads;
    std::vector<SyncCall> syncs;
    std::vector<std::string> requests;
};

// One instance shared by the test's controls and the seam's calls, so a test that doesn't reset
// inherits the files, counts and faults of the one before.
State& state() {
    static State s;
    return s;
}

// Counts the call; returns the code it must fail with, or 0.
int injected(Call call) {
    State& s = state();
    const int nth = ++s.calls[call];
    auto it = s.faults.find({call, nth});
    return it == s.faults.end() ? 0 : it->second;
}

std::string nameOf(Handle handle) { return "#" + std::to_string(handle - kFirstHandle + 1); }

void request(std::string what) { state().requests.push_back(std::move(what)); }

void request(const char* what, Handle handle) { request(std::string(what) + " " + nameOf(handle)); }

// An open as it was asked for, and what it gave.
int opened(std::string what, int code, Handle handle) {
    request(what + ": " + (code != 0 ? "error " + std::to_string(code) : nameOf(handle)));
    return code;
}

// The file a path names: through a mirror, the file behind it.
std::string& contentOf(const std::string& path) {
    // One step only: a mirror of a mirror is not followed further. The lookup in `files` creates
    // an empty file where there was none, so callers that must tell a missing file apart ask
    // exists() first.
    auto mirrored = state().mirrors.find(path);
    return state().files[mirrored == state().mirrors.end() ? path : mirrored->second];
}

bool exists(const std::string& path) {
    auto mirrored = state().mirrors.find(path);
    return state().files.count(mirrored == state().mirrors.end() ? path : mirrored->second) != 0;
}

// Readers deny writers, writers deny writers: any open together with a writer conflicts.
bool conflicts(const std::string& path, bool writing) {
    // Paths are compared as they were opened, so a file held through its mirror doesn't conflict
    // with the same file held directly. Two readers pass, as neither is writing.
    if (!state().locks) return false;
    for (const auto& [handle, file] : state().open) {
        if (file.path == path && (writing || file.writing)) return true;
    }
    return false;
}

Handle add(OpenFile file) {
    State& s = state();
    // Numbers are not used again before a reset, and a failed open takes none: after one good open
    // and one refused, the next good one is #2.
    const auto handle = s.nextHandle++;
    s.open[handle] = std::move(file);
    return handle;
}

}  // namespace

void reset() { state() = State{}; }

std::map<std::string, std::string>& files() { return state().files; }

void failAt(Call call, int nth, int code) { state().faults[{call, nth}] = code; }

void writeShortAt(int nth) { state().shortWrite = nth; }

void mirror(const std::string& mirror, const std::string& path) { state().mirrors[mirror] = path; }

void withoutLocks() { state().locks = false; }

int openHandles() { return static_cast<int>(state().open.size()); }

const std::vector<std::size_t>& writeSizes() { return state().writes; }

const std::vector<ReadCall>& reads() { return state().reads; }

const std::vector<SyncCall>& syncs() { return state().syncs; }

std::vector<std::string> requests() {
    std::vector<std::string> condensed;
    for (const std::string& what : state().requests) {
        // Three writes in a row to #2 become "write #2", then "write #2 ...", which the third
        // matches and leaves as it is. Reads and writes that alternate stay separate lines.
        if (!condensed.empty() && (condensed.back() == what || condensed.back() == what + " ...")) {
            condensed.back() = what + " ...";
        } else {
            condensed.push_back(what);
        }
    }
    return condensed;
}

}  // namespace faultseam

namespace conversion::seam {

using faultseam::Call;
using faultseam::state;

namespace {

int openToRead(const std::string& path, Handle& handle) {
    // Counted before any other check, so opens that would fail anyway also use up a number, and an
    // injected code wins over a missing file.
    if (const int code = faultseam::injected(Call::openForReading)) return code;
    if (!faultseam::exists(path)) return kFileNotFound;
    if (faultseam::conflicts(path, false)) return kAccessDenied;
    faultseam::OpenFile file;
    file.path = path;
    handle = faultseam::add(std::move(file));
    return 0;
}

int openToReplace(const std::string& path, Handle source, Handle& handle) {
    if (const int code = faultseam::injected(Call::openReplacement)) return code;
    // Stands apart from conflicts(), so replacing the record being read is refused even after
    // withoutLocks(). A mirror's path differs and passes. `source` must be an open handle, or at()
    // throws.
    if (source != kNoHandle && state().open.at(source).path == path) return kAccessDenied;
    if (faultseam::conflicts(path, true)) return kAccessDenied;
    faultseam::OpenFile file;
    file.path = path;
    file.writing = true;
    // The first replacement of "T.txt" since a reset is written to ".T.txt.project1-1". It shows
    // in files() until it is committed or abandoned.
    file.ours = "." + path + ".project1-" + std::to_string(state().nextOurs++);
    state().files[file.ours].clear();
    handle = faultseam::add(std::move(file));
    return 0;
}

}  // namespace

int openForReading(const std::string& path, Handle& handle) {
    handle = kNoHandle;
    const int code = openToRead(path, handle);
    return faultseam::opened("open " + path + " for reading", code, handle);
}

int openReplacement(const std::string& path, Handle source, Handle& handle) {
    handle = kNoHandle;
    const std::string record =
        source == kNoHandle ? "" : " for the record " + faultseam::nameOf(source);
    const int code = openToReplace(path, source, handle);
    return faultseam::opened("open a replacement of " + path + record, code, handle);
}

int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    faultseam::request("read", handle);
    if (const int code = faultseam::injected(Call::read)) return code;
    auto& file = state().open.at(handle);
    const std::string& bytes = faultseam::contentOf(file.path);
    // With 10 bytes, position 8 and capacity 4, this gives 2. The inner minimum keeps the unsigned
    // subtraction from wrapping if the content has become shorter than the position.
    got = std::min(capacity, bytes.size() - std::min(bytes.size(), file.position));
    std::memcpy(buffer, bytes.data() + file.position, got);
    file.position += got;
    state().reads.push_back({capacity, got});
    return 0;
}

int write(Handle handle, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    faultseam::request("write", handle);
    // Taken before injected() raises the count, so writeShortAt() and failAt() number the same
    // write alike.
    const int nth = state().calls[Call::write] + 1;
    if (const int code = faultseam::injected(Call::write)) return code;
    state().writes.push_back(size);
    // A short write of 10 bytes stores 9 and still returns 0, so only `written` tells the caller.
    // An empty write stays 0 rather than wrapping.
    written = nth == state().shortWrite && size > 0 ? size - 1 : size;
    state().files[state().open.at(handle).ours].append(data, written);
    return 0;
}

// Runs flush, replace, folder flush and close in that order and stops at the first failure. The
// handle then stays open for abandonReplacement(); on success it is gone and must not be
// abandoned.
int commitReplacement(Handle handle) {
    faultseam::request("commit", handle);
    auto& file = state().open.at(handle);
    const std::size_t size = state().files[file.ours].size();
    // Whatever code was injected, a failed flush is reported as a full disk, here and for the
    // folder; replace and close pass their code on.
    if (faultseam::injected(Call::sync)) return kDiskFull;
    state().syncs.push_back({file.path, size});
    if (const int code = faultseam::injected(Call::replace)) {
        file.refused = code == kAccessDenied;
        return code;
    }
    faultseam::contentOf(file.path) = state().files[file.ours];
    state().files.erase(file.ours);
    // Tells a later abandon that there is no file of ours left to remove.
    file.ours.clear();
    file.placed = true;
    // From here on the new content is already in place, so a failure followed by an abandon
    // empties the new content, not the earlier one.
    if (faultseam::injected(Call::syncFolder)) return kDiskFull;
    state().syncs.push_back({file.path, size, true});
    if (const int code = faultseam::injected(Call::close)) return code;
    state().open.erase(handle);
    return 0;
}

// No fault can be injected here. A handle that is neither kNoHandle nor open would make at()
// throw, which ends the program because of noexcept.
void abandonReplacement(Handle handle) noexcept {
    if (handle == kNoHandle) return;
    faultseam::request("abandon", handle);
    auto& file = state().open.at(handle);
    if (!file.refused) faultseam::contentOf(file.path).clear();  // left empty, or made empty
    if (!file.ours.empty()) state().files.erase(file.ours);
    state().open.erase(handle);
}

int close(Handle handle) {
    faultseam::request("close", handle);
    state().open.erase(handle);  // released even when the close reports a failure
    // Shares its count with the close step of commitReplacement(), so a test numbering closes must
    // count both.
    return faultseam::injected(Call::close);
}

}  // namespace conversion::seam
