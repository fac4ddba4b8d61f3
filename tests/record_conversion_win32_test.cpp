// Windows only: the transfer file held by another program with every share mode and access a
// program may open it with, and a transfer file marked hidden or system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "record_conversion.h"
#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"

namespace conversion {
namespace {

using testsupport::ConversionTest;
using testsupport::readBytes;
using testsupport::utf8;
using testsupport::writeBytes;

// Whatever the holder allows others, the transfer file it holds is never written: the run says
// "Access denied", as at the open where the holder denies writers, or where it lets them in at
// the step that puts the new file in the held file's place, which no open handle allows. The
// file keeps its content.
TEST_F(ConversionTest, TransferFileHeldWithAnyShareModeIsAccessDenied) {
    writeBytes(dir / "record.txt", "Jan\nNov\xC3\xA1k\n");
    const std::string record = utf8(dir / "record.txt");
    const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    for (const DWORD access : accesses) {
        for (DWORD share = 0; share <= 7; ++share) {
            SCOPED_TRACE("access " + std::to_string(access >> 28) + ", share mode " +
                         std::to_string(share));
            writeBytes(transfer, "earlier");
            const HANDLE holder = ::CreateFileW(transfer.wstring().c_str(), access, share, nullptr,
                                                OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
            EXPECT_RUN_ERROR(ConvertSourceFile(record), 5, "Access denied");
            ::CloseHandle(holder);
            EXPECT_EQ(readBytes(transfer), "earlier");
            EXPECT_FALSE(SOUBORWRITE.isOpen());
        }
    }
    // Let go, it is written, and nothing of the refused runs is left beside it.
    WriteBlankTransferFile();
    EXPECT_EQ(readBytes(transfer).size(), 48u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(transfer.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// As CREATE_ALWAYS refuses to replace them by a file of plain attributes.
TEST_F(ConversionTest, HiddenOrSystemTransferFileIsAccessDenied) {
    for (const DWORD mark : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        writeBytes(transfer, "earlier");
        ASSERT_TRUE(::SetFileAttributesW(transfer.wstring().c_str(), mark));
        EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
        EXPECT_EQ(readBytes(transfer), "earlier");
        ASSERT_TRUE(::SetFileAttributesW(transfer.wstring().c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}

}  // namespace
}  // namespace conversion
