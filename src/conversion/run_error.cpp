// Run-time error codes, messages and the mapping of system error codes onto them.
#include "run_error.h"

#include <cerrno>
#include <cstdio>

#include "facts.h"

namespace conversion {

namespace {

// The message of its own that a code has, or nullptr.
const char* ownMessage(int code) {
    for (const facts::Message& message : facts::kMessages) {
        if (message.code == code) return message.text;
    }
    return nullptr;
}

}  // namespace

std::string runErrorMessage(int code) {
    if (const char* own = ownMessage(code)) return own;
    char text[64];
    std::snprintf(text, sizeof text, facts::kUnknownMessage, code);
    return text;
}

// The codes with a message of their own are the input/output errors; the facts list them.
void raiseRunError(int code) {
    if (ownMessage(code) != nullptr) throw InOutError(code, runErrorMessage(code));
    throw RunError(code, runErrorMessage(code));
}

int runErrorFromWindows(unsigned long systemCode) {
    // Moves 19-31 to 150-162: 19 becomes 150, which has no message of its own.
    if (systemCode >= 19 && systemCode <= 31) return static_cast<int>(systemCode) + 131;
    if (systemCode == 32) return kAccessDenied;  // sharing violation
    if (systemCode == 112) return kDiskFull;
    // Windows numbers 2 to 6 already mean the same as the codes here, so they pass unchanged.
    return static_cast<int>(systemCode);
}

int runErrorFromErrno(int error, bool folderExists) {
    switch (error) {
        case ENOENT:
            return folderExists ? kFileNotFound : kInvalidFilename;
        // Part of the path is not a folder, so folderExists has no say.
        case ENOTDIR:
            return kInvalidFilename;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return kAccessDenied;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG:
            return kDiskFull;
        default:
            // The offset keeps errno values clear of the codes above: EIO, 5 on Linux, becomes
            // 1005 instead of reading as kAccessDenied.
            return 1000 + error;
    }
}

}  // namespace conversion
