// Run-time error codes: messages, error classes, and the mapping of system error codes.
#include "run_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/run_error_assert.h"

using conversion::raiseRunError;

namespace {

// Each code is checked together with its exact text. A code with a text of its own must not fall
// through to the general message.
TEST(RunError, MessagesAndClasses) {
    EXPECT_RUN_ERROR(raiseRunError(2), 2, "File not found");
    EXPECT_RUN_ERROR(raiseRunError(3), 3, "Invalid filename");
    EXPECT_RUN_ERROR(raiseRunError(4), 4, "Too many open files");
    EXPECT_RUN_ERROR(raiseRunError(5), 5, "Access denied");
    EXPECT_RUN_ERROR(raiseRunError(6), 6, "Invalid file handle");
    EXPECT_RUN_ERROR(raiseRunError(100), 100, "Read past end of file");
    EXPECT_RUN_ERROR(raiseRunError(101), 101, "Disk Full");
    EXPECT_RUN_ERROR(raiseRunError(102), 102, "File not assigned");
    EXPECT_RUN_ERROR(raiseRunError(103), 103, "File not open");
    EXPECT_RUN_ERROR(raiseRunError(105), 105, "File not open for output");
    EXPECT_RUN_ERROR(raiseRunError(106), 106, "Invalid input");
    // Everything else is a general error whose message carries the code, three digits at least.
    EXPECT_RUN_ERROR(raiseRunError(7), 7, "Unknown Run-Time error : 007");
    EXPECT_RUN_ERROR(raiseRunError(87), 87, "Unknown Run-Time error : 087");
    // 104 lies between codes that have their own texts, so the lookup must go by single codes and
    // not by a range.
    EXPECT_RUN_ERROR(raiseRunError(104), 104, "Unknown Run-Time error : 104");
    EXPECT_RUN_ERROR(raiseRunError(150), 150, "Unknown Run-Time error : 150");
    EXPECT_RUN_ERROR(raiseRunError(1036), 1036, "Unknown Run-Time error : 1036");
}

// Most codes here pass through unchanged. The exceptions are 19, 21 and 31, each raised by 131 (19
// becomes 150), the sharing violation 32, which is reported as access denied, and the full disk
// 112, which becomes 101.
TEST(RunError, FromWindowsSystemCodes) {
    const std::pair<unsigned long, int> cases[] = {
        {2, 2},    {3, 3},  {4, 4},   {5, 5},   {18, 18},   {19, 150},  {21, 152},
        {31, 162}, {32, 5}, {33, 33}, {87, 87}, {112, 101}, {123, 123}, {206, 206},
    };
    for (const auto& [system, code] : cases) {
        EXPECT_EQ(conversion::runErrorFromWindows(system), code) << "system code " << system;
    }
}

// The second argument settles what ENOENT means: true gives 2, a missing file, and false gives 3,
// a bad path. ENOTDIR gives 3 even with true.
TEST(RunError, FromErrnoByMeaning) {
    EXPECT_EQ(conversion::runErrorFromErrno(ENOENT, true), 2);
    EXPECT_EQ(conversion::runErrorFromErrno(ENOENT, false), 3);
    EXPECT_EQ(conversion::runErrorFromErrno(ENOTDIR, true), 3);
    for (int e : {EACCES, EPERM, EROFS, EISDIR, ETXTBSY}) {
        EXPECT_EQ(conversion::runErrorFromErrno(e, true), 5) << "errno " << e;
    }
    EXPECT_EQ(conversion::runErrorFromErrno(EMFILE, true), 4);
    EXPECT_EQ(conversion::runErrorFromErrno(ENFILE, true), 4);
    EXPECT_EQ(conversion::runErrorFromErrno(ENOSPC, true), 101);
    EXPECT_EQ(conversion::runErrorFromErrno(EFBIG, true), 101);
    // Adding 1000 keeps an unmatched errno apart from the small codes: EIO is 5 on Linux, which
    // would otherwise read as access denied.
    EXPECT_EQ(conversion::runErrorFromErrno(EIO, true), 1000 + EIO);
    EXPECT_EQ(conversion::runErrorFromErrno(ENAMETOOLONG, true), 1000 + ENAMETOOLONG);
}

}  // namespace
