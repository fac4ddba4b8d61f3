// A read-only transfer file is refused with "Access denied" and keeps its content. Runs as
// an unprivileged user (run_unprivileged.sh): file modes do not stop the superuser.
#include <gtest/gtest.h>

#include <fstream>

#include "record_conversion.h"
#include "support/files.h"
#include "support/run_error_assert.h"

namespace conversion {
namespace {

namespace fs = std::filesystem;

TEST(ReadOnlyTransferFile, IsAccessDeniedAndKeepsItsContent) {
    testsupport::TempDir dir;
    const fs::path transfer = dir / "DatZData.txt";
    testsupport::writeBytes(transfer, "precious");
    fs::permissions(transfer,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    {
        std::ofstream probe(transfer, std::ios::app);
        ASSERT_FALSE(probe.is_open())
            << "this user may write a read-only file (the superuser?): the case cannot be tested";
    }
    testsupport::writeBytes(dir / "record.txt", "Jiří\nNovák\n");
    setTransferFilePath(testsupport::utf8(transfer));

    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
    EXPECT_RUN_ERROR(ConvertSourceFile(testsupport::utf8(dir / "record.txt")), 5, "Access denied");
    EXPECT_EQ(testsupport::readBytes(transfer), "precious");
    EXPECT_FALSE(SOUBORREAD.isOpen());
    EXPECT_FALSE(SOUBORWRITE.isOpen());
    setTransferFilePath("");
}

}  // namespace
}  // namespace conversion
