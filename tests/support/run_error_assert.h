// EXPECT_RUN_ERROR(statement, code, message): the statement raises the run-time error with
// that code and message, as an input/output error where the code has a message of its own.
#pragma once

#include <gtest/gtest.h>

#include "run_error.h"

namespace testsupport {

// Checks that a statement throws the expected run-time error, including its class: codes 2 to 6,
// 100 to 103, 105 and 106 must arrive as InOutError, and others must not. The macro takes the
// expected class from this function, using the expected code.
inline bool isInOutCode(int code) {
    return (code >= 2 && code <= 6) || (code >= 100 && code <= 103) || code == 105 || code == 106;
}

}  // namespace testsupport

// Catching by reference keeps the thrown object's real class, which the dynamic_cast needs. An
// exception of another type passes through to the caller. The checks are EXPECT ones, so the test
// continues after a mismatch.
#define EXPECT_RUN_ERROR(statement, expectedCode, expectedMessage)                     \
    do {                                                                               \
        bool raised_ = false;                                                          \
        try {                                                                          \
            statement;                                                                 \
        } catch (const conversion::RunError& error_) {                                 \
            raised_ = true;                                                            \
            EXPECT_EQ(error_.code(), (expectedCode));                                  \
            EXPECT_STREQ(error_.what(), (expectedMessage));                            \
            EXPECT_EQ(dynamic_cast<const conversion::InOutError*>(&error_) != nullptr, \
                      testsupport::isInOutCode(expectedCode))                          \
                << "error class for code " << error_.code();                           \
        }                                                                              \
        EXPECT_TRUE(raised_) << #statement " raised no run-time error";                \
    } while (false)
