// The conversion over an in-memory file seam: every step failing, and how the 256-byte
// buffer reaches the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_conversion.h"
#include "support/fault_seam.h"
#include "support/run_error_assert.h"

namespace conversion {
namespace {

using faultseam::Call;

const char* const kSource = "record.txt";
const char* const kTransfer = "DatZData.txt";

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        faultseam::reset();
        setTransferFilePath(kTransfer);
        faultseam::files()[kTransfer] = "old content";
    }
    void TearDown() override {
        setTransferFilePath("");
        faultseam::reset();
    }
    static void source(std::size_t lineLength) {
        std::string bytes;
        for (int line = 1; line <= 13; ++line) bytes += std::string(lineLength, 'a') + "\n";
        faultseam::files()[kSource] = bytes;
    }
};

struct Failure {
    const char* step;
    Call call;
    int nth;
    int code;
    const char* message;
    bool transferOpened;  // the failure comes after the transfer file was emptied
};

TEST_F(FaultTest, EveryStepOfTheConversionFailing) {
    const std::vector<Failure> failures = {
        {"open the source", Call::openForReading, 1, 2, "File not found", false},
        {"open the source", Call::openForReading, 1, 4, "Too many open files", false},
        {"open the transfer file", Call::openForWriting, 1, 3, "Invalid filename", false},
        {"open the transfer file", Call::openForWriting, 1, 5, "Access denied", false},
        {"first read", Call::read, 1, 150, "Unknown Run-Time error : 150", true},
        {"a later read", Call::read, 5, 6, "Invalid file handle", true},
        {"a write while storing", Call::write, 2, 112, "Disk Full", true},
        {"the write at close", Call::write, 6, 5, "Disk Full", true},
        {"flushing the transfer file to disk", Call::sync, 1, 5, "Disk Full", true},
        {"closing the source", Call::close, 1, 1005, "Unknown Run-Time error : 1005", true},
        {"closing the transfer file", Call::close, 2, 6, "Invalid file handle", true},
    };
    for (const Failure& f : failures) {
        SetUp();
        source(100);  // 1326 bytes out: five full blocks while storing, the rest at close
        faultseam::failAt(f.call, f.nth, f.code);
        // Storing or flushing the transfer file fails as Disk Full, whatever the system said.
        EXPECT_RUN_ERROR(ConvertSourceFile(kSource),
                         f.call == Call::write || f.call == Call::sync ? 101 : f.code, f.message);
        EXPECT_EQ(faultseam::openHandles(), 0) << f.step;
        EXPECT_FALSE(SOUBORREAD.isOpen()) << f.step;
        EXPECT_FALSE(SOUBORWRITE.isOpen()) << f.step;
        EXPECT_EQ(faultseam::files()[kTransfer], f.transferOpened ? "" : "old content") << f.step;

        // Nothing is left behind that would keep the next run from working.
        ConvertSourceFile(kSource);
        EXPECT_EQ(faultseam::files()[kTransfer].size(), 13u * 102u) << f.step;
    }
}

TEST_F(FaultTest, ShortWriteIsDiskFull) {
    source(300);
    faultseam::writeShortAt(1);
    EXPECT_RUN_ERROR(ConvertSourceFile(kSource), 101, "Disk Full");
    EXPECT_EQ(faultseam::files()[kTransfer], "");
    EXPECT_EQ(faultseam::openHandles(), 0);
}

TEST_F(FaultTest, BlankWriteFailing) {
    faultseam::failAt(Call::openForWriting, 1, 5);
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
    EXPECT_EQ(faultseam::files()[kTransfer], "old content");

    faultseam::failAt(Call::write, 1, 28);
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 101, "Disk Full");
    EXPECT_EQ(faultseam::files()[kTransfer], "");
    EXPECT_EQ(faultseam::openHandles(), 0);
    EXPECT_FALSE(SOUBORWRITE.isOpen());

    // The flush to disk fails after all 48 bytes were written: none of them stay.
    SetUp();
    faultseam::failAt(Call::sync, 1, 1117);
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 101, "Disk Full");
    EXPECT_EQ(faultseam::files()[kTransfer], "");
    EXPECT_EQ(faultseam::openHandles(), 0);

    // The release of the file fails after all 48 bytes were written: none of them stay.
    SetUp();
    faultseam::failAt(Call::close, 1, 6);
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 6, "Invalid file handle");
    EXPECT_EQ(faultseam::files()[kTransfer], "");
    EXPECT_EQ(faultseam::openHandles(), 0);
}

TEST_F(FaultTest, TransferFileIsFlushedToDiskWholeBeforeItIsReleased) {
    using S = faultseam::SyncCall;
    WriteBlankTransferFile();  // over the file that is there: its folder has no new entry
    EXPECT_EQ(faultseam::syncs(), (std::vector<S>{{kTransfer, 48}}));

    SetUp();
    source(100);
    ConvertSourceFile(kSource);  // the source, only read, is never flushed
    EXPECT_EQ(faultseam::syncs(), (std::vector<S>{{kTransfer, 13u * 102u}}));
}

TEST_F(FaultTest, NewTransferFileIsFlushedWithItsFolderEntry) {
    using S = faultseam::SyncCall;
    faultseam::reset();
    WriteBlankTransferFile();
    EXPECT_EQ(faultseam::syncs(), (std::vector<S>{{kTransfer, 48}, {kTransfer, 48, true}}));

    faultseam::reset();
    source(100);
    ConvertSourceFile(kSource);
    EXPECT_EQ(faultseam::syncs(),
              (std::vector<S>{{kTransfer, 13u * 102u}, {kTransfer, 13u * 102u, true}}));
}

TEST_F(FaultTest, FlushOfTheNewEntryFailingIsDiskFull) {
    struct Run {
        const char* what;
        void (*run)();
    };
    const Run runs[] = {{"conversion", [] { ConvertSourceFile(kSource); }},
                        {"blank write", [] { WriteBlankTransferFile(); }}};
    for (const Run& r : runs) {
        faultseam::reset();
        source(100);
        faultseam::failAt(Call::syncFolder, 1, 5);
        EXPECT_RUN_ERROR(r.run(), 101, "Disk Full");
        EXPECT_EQ(faultseam::files()[kTransfer], "") << r.what;
        EXPECT_EQ(faultseam::openHandles(), 0) << r.what;
        EXPECT_FALSE(SOUBORWRITE.isOpen()) << r.what;
        r.run();  // nothing is left behind that would keep the next run from working
        EXPECT_FALSE(faultseam::files()[kTransfer].empty()) << r.what;
    }
}

TEST_F(FaultTest, SourceIsReadIn256ByteLoads) {
    faultseam::files()[kSource] = std::string(300, 'a') + "\n" + std::string(298, 'b') + "\n";
    ConvertSourceFile(kSource);
    using R = faultseam::ReadCall;
    EXPECT_EQ(faultseam::reads(), (std::vector<R>{{256, 256}, {256, 256}, {256, 88}, {256, 0}}));
}

TEST_F(FaultTest, FullBlocksWhileStoringTheRestAtClose) {
    WriteBlankTransferFile();
    EXPECT_EQ(faultseam::writeSizes(), std::vector<std::size_t>({48}));

    faultseam::reset();
    TextFile file;
    file.bind("out.txt");
    file.openForOutput();
    file.writeLine(std::string(254, 'x'));  // exactly fills the buffer: nothing written yet
    EXPECT_TRUE(faultseam::writeSizes().empty());
    file.writeLine("");  // does not fit: the full buffer goes first
    EXPECT_EQ(faultseam::writeSizes(), std::vector<std::size_t>({256}));
    file.writeLine(std::string(600, 'y'));
    EXPECT_EQ(faultseam::writeSizes(), std::vector<std::size_t>({256, 256, 256}));
    file.close();
    EXPECT_EQ(faultseam::writeSizes(), std::vector<std::size_t>({256, 256, 256, 92}));
    EXPECT_EQ(faultseam::files()["out.txt"],
              std::string(254, 'x') + "\r\n\r\n" + std::string(600, 'y') + "\r\n");
}

}  // namespace
}  // namespace conversion
