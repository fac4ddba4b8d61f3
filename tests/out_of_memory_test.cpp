// A record line too long for the memory: the conversion runs out of it, and fails as any
// failure does, leaving the transfer file empty. Runs in an address space capped here, which
// the sanitizers' shadow memory could not live in: this test is built without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <new>
#include <string>

#include "record_conversion.h"
#include "support/files.h"

namespace {

using testsupport::readBytes;
using testsupport::utf8;
using testsupport::writeBytes;

constexpr rlim_t kAddressSpace = rlim_t{512} << 20;
constexpr off_t kLongLine = off_t{1} << 30;  // twice the address space, with no line end

// Caps the address space for the life of the object.
class CappedAddressSpace {
  public:
    explicit CappedAddressSpace(rlim_t limit) {
        ::getrlimit(RLIMIT_AS, &saved_);
        rlimit capped = saved_;
        capped.rlim_cur = limit;
        capped_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
    }
    CappedAddressSpace(const CappedAddressSpace&) = delete;
    CappedAddressSpace& operator=(const CappedAddressSpace&) = delete;
    ~CappedAddressSpace() { ::setrlimit(RLIMIT_AS, &saved_); }
    bool capped() const { return capped_; }

  private:
    rlimit saved_{};
    bool capped_ = false;
};

TEST(OutOfMemory, LineLongerThanTheMemoryFailsAndLeavesTheTransferFileEmpty) {
    testsupport::TempDir dir;
    const auto source = dir / "huge.txt";
    const auto transfer = dir / "DatZData.txt";
    conversion::setTransferFilePath(utf8(transfer));
    writeBytes(transfer, "old content");

    // Lines 1 to 4, then a fifth line of NUL bytes that a sparse file holds without the disk.
    writeBytes(source, "Jan Novak\nBrno\n1.1.2000\nStreet 1\n");
    const int fd = ::open(source.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(std::filesystem::file_size(source)) + kLongLine),
              0);
    ::close(fd);

    bool outOfMemory = false;
    {
        CappedAddressSpace cap(kAddressSpace);
        ASSERT_TRUE(cap.capped());
        try {
            conversion::ConvertSourceFile(utf8(source));
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        conversion::ReleaseModuleState();  // the part of the line read so far
    }
    EXPECT_TRUE(outOfMemory);
    EXPECT_FALSE(conversion::SOUBORREAD.isOpen());
    EXPECT_FALSE(conversion::SOUBORWRITE.isOpen());
    EXPECT_EQ(readBytes(transfer), "");

    // Nothing is left behind that would keep the next run from working.
    writeBytes(source, "Jan Novak\n");
    conversion::ConvertSourceFile(utf8(source));
    EXPECT_EQ(readBytes(transfer).substr(0, 11), "Jan Novak\r\n");
    conversion::setTransferFilePath("");
}

}  // namespace
