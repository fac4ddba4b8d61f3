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
    bool transferOpened;  // the failure leaves the transfer file empty
};

// The files there are: the source and the transfer file, and no file of the replacement's own.
std::vector<std::string> names() {
    std::vector<std::string> list;
    for (const auto& [name, bytes] : faultseam::files()) list.push_back(name);
    return list;
}

TEST_F(FaultTest, EveryStepOfTheConversionFailing) {
    const std::vector<Failure> failures = {
        {"open the source", Call::openForReading, 1, 2, "File not found", false},
        {"open the source", Call::openForReading, 1, 4, "Too many open files", false},
        {"open the transfer file", Call::openReplacement, 1, 3, "Invalid filename", false},
        {"open the transfer file", Call::openReplacement, 1, 5, "Access denied", false},
        {"first read", Call::read, 1, 150, "Unknown Run-Time error : 150", true},
        {"a later read", Call::read, 5, 6, "Invalid file handle", true},
        {"a write while storing", Call::write, 2, 112, "Disk Full", true},
        {"the write at close", Call::write, 6, 5, "Disk Full", true},
        {"closing the source", Call::close, 1, 1005, "Unknown Run-Time error : 1005", true},
        {"flushing the new content to disk", Call::sync, 1, 5, "Disk Full", true},
        {"putting it in place", Call::replace, 1, 1005, "Unknown Run-Time error : 1005", true},
        // Refused: someone holds the transfer file; it keeps its content, as at the open.
        {"putting it in place", Call::replace, 1, 5, "Access denied", false},
        {"flushing the folder's entry", Call::syncFolder, 1, 1005, "Disk Full", true},
        {"closing the transfer file", Call::close, 2, 6, "Invalid file handle", true},
    };
    for (const Failure& f : failures) {
        SetUp();
        source(100);  // 1326 bytes out: five full blocks while storing, the rest at close
        faultseam::failAt(f.call, f.nth, f.code);
        // Storing or flushing the transfer file fails as Disk Full, whatever the system said.
        const bool store =
            f.call == Call::write || f.call == Call::sync || f.call == Call::syncFolder;
        EXPECT_RUN_ERROR(ConvertSourceFile(kSource), store ? 101 : f.code, f.message);
        EXPECT_EQ(faultseam::openHandles(), 0) << f.step;
        EXPECT_FALSE(SOUBORREAD.isOpen()) << f.step;
        EXPECT_FALSE(SOUBORWRITE.isOpen()) << f.step;
        EXPECT_EQ(faultseam::files()[kTransfer], f.transferOpened ? "" : "old content") << f.step;
        EXPECT_EQ(names(), (std::vector<std::string>{kTransfer, kSource})) << f.step;

        // Nothing is left behind that would keep the next run from working.
        ConvertSourceFile(kSource);
        EXPECT_EQ(faultseam::files()[kTransfer].size(), 13u * 102u) << f.step;
        EXPECT_EQ(names(), (std::vector<std::string>{kTransfer, kSource})) << f.step;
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
    faultseam::failAt(Call::openReplacement, 1, 5);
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

// Over the file that is there, or where there is none, the new content gets a new entry in the
// folder: both are flushed before the file is released; the source, only read, never is.
TEST_F(FaultTest, TransferFileIsFlushedWithItsFolderEntryBeforeItIsReleased) {
    using S = faultseam::SyncCall;
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "a transfer file there" : "none there");
        SetUp();
        if (!there) faultseam::files().erase(kTransfer);
        WriteBlankTransferFile();
        EXPECT_EQ(faultseam::syncs(), (std::vector<S>{{kTransfer, 48}, {kTransfer, 48, true}}));

        SetUp();
        if (!there) faultseam::files().erase(kTransfer);
        source(100);
        ConvertSourceFile(kSource);
        EXPECT_EQ(faultseam::syncs(),
                  (std::vector<S>{{kTransfer, 13u * 102u}, {kTransfer, 13u * 102u, true}}));
    }
}

// The transfer file is asked for as a replacement, never opened for output, and its new
// content is put in place once, as it is closed: at every instant before, the seam may keep
// the earlier file as it was.
TEST_F(FaultTest, TransferFileIsReplacedOnceAllIsWritten) {
    TextFile file;
    file.bind(kTransfer);
    file.openForOutput();
    for (int line = 0; line < 20; ++line) file.writeLine(std::string(100, 'x'));
    const std::vector<std::string> writing = {"open a replacement of DatZData.txt: #1",
                                              "write #1 ..."};
    EXPECT_EQ(faultseam::requests(), writing);
    file.close();
    EXPECT_EQ(faultseam::requests(),
              (std::vector<std::string>{"open a replacement of DatZData.txt: #1", "write #1 ...",
                                        "commit #1"}));
}

// The record is opened first and handed to the replacement, so that the transfer file picked
// as the record is refused by what it is, whatever path it was picked by and where locks fail;
// refused, nothing of the transfer file is touched. Taken, the record is read to its end and
// let go before the new content is put in place.
TEST_F(FaultTest, TransferFilePickedAsTheRecordLosesNothing) {
    faultseam::withoutLocks();
    faultseam::files()[kTransfer] = "Jan\nNov\xC3\xA1k\n";
    EXPECT_RUN_ERROR(ConvertSourceFile(kTransfer), 5, "Access denied");
    EXPECT_EQ(faultseam::requests(),
              (std::vector<std::string>{
                  "open DatZData.txt for reading: #1",
                  "open a replacement of DatZData.txt for the record #1: error 5", "close #1"}));
    EXPECT_EQ(faultseam::files()[kTransfer], "Jan\nNov\xC3\xA1k\n");

    faultseam::reset();
    faultseam::files()[kTransfer] = "Jan\nNov\xC3\xA1k\n";
    faultseam::mirror("mirror/DatZData.txt", kTransfer);
    ConvertSourceFile("mirror/DatZData.txt");
    EXPECT_EQ(faultseam::requests(),
              (std::vector<std::string>{"open mirror/DatZData.txt for reading: #1",
                                        "open a replacement of DatZData.txt for the record #1: #2",
                                        "read #1 ...", "close #1", "write #2", "commit #2"}));
    EXPECT_EQ(faultseam::files()[kTransfer],
              "Jan\r\nNovak\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n) \r\n\r\n\r\n\r\n");
    EXPECT_EQ(faultseam::openHandles(), 0);
}

// Two runs at once: the second one refused (the first holds the transfer file) asks for
// nothing more, so it neither empties nor puts in place what the first is writing; where the
// seam cannot refuse it, each puts its own whole file in place as it is closed.
TEST_F(FaultTest, TwoRunsAtOnceEachPutAWholeFileInPlace) {
    for (const bool locks : {true, false}) {
        SCOPED_TRACE(locks ? "with locks" : "without locks");
        SetUp();
        if (!locks) faultseam::withoutLocks();
        TextFile first;
        TextFile second;
        first.bind(kTransfer);
        second.bind(kTransfer);
        first.openForOutput();
        if (locks) {
            EXPECT_RUN_ERROR(second.openForOutput(), 5, "Access denied");
            first.writeLine(std::string(600, '1'));
            first.close();
            EXPECT_EQ(faultseam::requests(),
                      (std::vector<std::string>{"open a replacement of DatZData.txt: #1",
                                                "open a replacement of DatZData.txt: error 5",
                                                "write #1 ...", "commit #1"}));
            EXPECT_EQ(faultseam::files()[kTransfer], std::string(600, '1') + "\r\n");
            continue;
        }
        second.openForOutput();
        first.writeLine(std::string(600, '1'));
        second.writeLine(std::string(700, '2'));
        first.close();
        second.close();
        EXPECT_EQ(
            faultseam::requests(),
            (std::vector<std::string>{
                "open a replacement of DatZData.txt: #1", "open a replacement of DatZData.txt: #2",
                "write #1 ...", "write #2 ...", "write #1", "commit #1", "write #2", "commit #2"}));
        EXPECT_EQ(faultseam::files()[kTransfer], std::string(700, '2') + "\r\n");
    }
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
        EXPECT_EQ(faultseam::files().count(".DatZData.txt.project1-1"), 0u) << r.what;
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
