// The failures of file operations: run-time error codes, their messages, and the exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace conversion {

// Codes of the run-time errors that file operations raise.
enum RunErrorCode : int {
    kFileNotFound = 2,
    kInvalidFilename = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidFileHandle = 6,
    kReadPastEnd = 100,
    kDiskFull = 101,
    kFileNotAssigned = 102,
    kFileNotOpen = 103,
    kFileNotOpenForInput = 104,
    kFileNotOpenForOutput = 105,
    kInvalidInput = 106,
};

// A failed operation: its code and the message shown to the user.
class RunError : public std::runtime_error {
  public:
    RunError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

  private:
    int code_;
};

// The input/output error, raised for the codes that have a message of their own.
class InOutError : public RunError {
  public:
    using RunError::RunError;
};

// The message that belongs to a code; "Unknown Run-Time error : NNN" for codes without one.
std::string runErrorMessage(int code);

// Throws InOutError for 2-6, 100-103, 105 and 106, RunError for every other code.
[[noreturn]] void raiseRunError(int code);

// The run-time code for a Windows system error code (GetLastError) after a failed open,
// read or close. A failed or short write is always kDiskFull, whatever the system says.
int runErrorFromWindows(unsigned long systemCode);

// The run-time code for an errno value after a failed open, read or close, by meaning.
// ENOENT is "File not found" when the folder exists, else "Invalid filename" (say which
// with folderExists). Codes with no match become 1000 + errno, so no message lies.
int runErrorFromErrno(int error, bool folderExists);

}  // namespace conversion
