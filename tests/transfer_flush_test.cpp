// The transfer file on the real file system is flushed with the folder that got its entry (the
// new content replaces it by a new entry, on every run): in a plain folder, through symbolic
// links to a file not there yet, and in a folder the user may write into but not list. Runs as an
// unprivileged user (run_unprivileged.sh): the superuser lists any folder. The flushes are watched
// by this program's own fsync and syncfs, which pass each call on to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record_conversion.h"
#include "run_error.h"
#include "support/fact_paths.h"
#include "support/files.h"
#include "support/trees.h"

namespace {

enum class FlushKind { file, folder, fileSystem };

struct Flush {
    FlushKind kind;
    dev_t device;
    ino_t inode;
};

std::vector<Flush> flushes;

// After `skip` flushes of that kind, the next `times` fail with `error` instead of reaching the
// system.
struct Injection {
    FlushKind kind = FlushKind::file;
    int error = 0;
    int times = 0;
    int skip = 0;
};
std::vector<Injection> injections;

int watched(FlushKind kind, int fd, const char* name) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (kind != FlushKind::fileSystem && S_ISDIR(st.st_mode)) kind = FlushKind::folder;
        flushes.push_back({kind, st.st_dev, st.st_ino});
    }
    for (Injection& injection : injections) {
        if (injection.kind != kind || injection.times == 0) continue;
        if (injection.skip > 0) {
            --injection.skip;
            continue;
        }
        --injection.times;
        errno = injection.error;
        return -1;
    }
    auto* real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, name));
    return real(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return watched(FlushKind::file, fd, "fsync"); }
extern "C" int syncfs(int fd) noexcept { return watched(FlushKind::fileSystem, fd, "syncfs"); }

namespace conversion {
namespace {

namespace fs = std::filesystem;

const std::string kBlank = "\r\n\r\n88.88.8888\r\n" + [] {
    std::string rest;
    for (int line = 4; line <= 19; ++line) rest += "\r\n";
    return rest;
}();

// Where a transfer file lies and how it is reached. Paths are relative to a fresh folder; a
// link's target that begins with "@/" is made absolute there.
struct Layout {
    const char* what;
    std::vector<std::string> folders;                        // made in this order
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    std::string transfer;                                    // the path the program writes
    std::string file;                                        // where the file lies
    std::optional<std::string> existing = std::nullopt;      // its content before, if any
    std::vector<std::string> unlisted = {};                  // folders made mode 0333
};

// The layout made in a fresh folder, with the transfer file pointed at it; undone at the end.
class Scene {
  public:
    explicit Scene(Layout layout) : layout_(std::move(layout)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() {
        injections.clear();
        setTransferFilePath("");
        for (const std::string& folder : layout_.unlisted) {
            std::error_code ignored;
            fs::permissions(dir_ / folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }

    void build() {
        for (const std::string& folder : layout_.folders) fs::create_directories(dir_ / folder);
        for (const auto& [link, target] : layout_.links) {
            fs::create_symlink(
                target.starts_with("@/") ? testsupport::utf8(dir_ / target.substr(2)) : target,
                dir_ / link);
        }
        if (layout_.existing) testsupport::writeBytes(dir_ / layout_.file, *layout_.existing);
        for (const std::string& folder : layout_.unlisted) {
            const fs::perms writeAndSearch = fs::perms::owner_write | fs::perms::owner_exec |
                                             fs::perms::group_write | fs::perms::group_exec |
                                             fs::perms::others_write | fs::perms::others_exec;
            fs::permissions(dir_ / folder, writeAndSearch, fs::perm_options::replace);
            const int probe = ::open(testsupport::utf8(dir_ / folder).c_str(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (probe >= 0) ::close(probe);
            ASSERT_LT(probe, 0) << "this user may list a folder of mode 0333 (the superuser?): "
                                   "the case cannot be tested";
        }
        setTransferFilePath(testsupport::utf8(dir_ / layout_.transfer));
    }

    // What the user is told: nothing, or the code and message of the error box.
    static std::string outcome(const std::function<void()>& task) {
        flushes.clear();
        try {
            task();
        } catch (const RunError& error) {
            return std::to_string(error.code()) + " " + error.what();
        }
        return "";
    }

    // The flushes of the last run, each named by the folder or file of the layout it flushed.
    std::vector<std::string> flushed() const {
        std::vector<std::string> known = layout_.folders;
        known.push_back(layout_.file);
        std::vector<std::string> names;
        for (const Flush& flush : flushes) {
            std::string name = "?";
            for (const std::string& path : known) {
                struct stat st {};
                if (::stat(testsupport::utf8(dir_ / path).c_str(), &st) == 0 &&
                    st.st_dev == flush.device && st.st_ino == flush.inode) {
                    name = path;
                }
            }
            switch (flush.kind) {
                case FlushKind::file:
                    names.push_back("file " + name);
                    break;
                case FlushKind::folder:
                    names.push_back("folder " + name);
                    break;
                case FlushKind::fileSystem:
                    names.push_back("file system of " + name);
                    break;
            }
        }
        return names;
    }

    std::string fileBytes() const { return testsupport::readBytes(dir_ / layout_.file); }
    bool transferIsLink() const { return fs::is_symlink(dir_ / layout_.transfer); }
    fs::path operator/(const fs::path& name) const { return dir_ / name; }

  private:
    Layout layout_;
    testsupport::TempDir dir_;
};

using Flushed = std::vector<std::string>;

TEST(TransferFlush, NewEntryIsFlushedInTheFolderThatHoldsIt) {
    struct Case {
        Layout layout;
        Flushed flushed;  // the flushes of each run
    };
    const Case cases[] = {
        {{"a new file in a plain folder",
          {"WooFqDaz9"},
          {},
          "WooFqDaz9/DatZData.txt",
          "WooFqDaz9/DatZData.txt"},
         {"file WooFqDaz9/DatZData.txt", "folder WooFqDaz9"}},
        {{"a file there already",
          {"WooFqDaz9"},
          {},
          "WooFqDaz9/DatZData.txt",
          "WooFqDaz9/DatZData.txt",
          "old content"},
         {"file WooFqDaz9/DatZData.txt", "folder WooFqDaz9"}},
        {{"a dangling link to another folder",
          {"WooFqDaz9", "data"},
          {{"WooFqDaz9/DatZData.txt", "../data/transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "data/transfer.txt"},
         {"file data/transfer.txt", "folder data"}},
        {{"a dangling link beside its target",
          {"WooFqDaz9"},
          {{"WooFqDaz9/DatZData.txt", "transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "WooFqDaz9/transfer.txt"},
         {"file WooFqDaz9/transfer.txt", "folder WooFqDaz9"}},
        {{"a dangling link with an absolute target",
          {"WooFqDaz9", "data"},
          {{"WooFqDaz9/DatZData.txt", "@/data/transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "data/transfer.txt"},
         {"file data/transfer.txt", "folder data"}},
        {{"a chain of links, relative and absolute",
          {"WooFqDaz9", "hop", "data"},
          {{"WooFqDaz9/DatZData.txt", "../hop/next.txt"},
           {"hop/next.txt", "@/hop/last.txt"},
           {"hop/last.txt", "../data/transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "data/transfer.txt"},
         {"file data/transfer.txt", "folder data"}},
        {{"a dangling link into a linked folder",
          {"WooFqDaz9", "real/data"},
          {{"alias", "real/data"}, {"WooFqDaz9/DatZData.txt", "../alias/transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "real/data/transfer.txt"},
         {"file real/data/transfer.txt", "folder real/data"}},
        // As C: is reached through the prefix's dosdevices/c: link: ".." in the target is taken
        // from where the link really lies, real/c/WooFqDaz9, never from drive/WooFqDaz9.
        {{"a dangling link reached through a linked folder",
          {"real/c/WooFqDaz9", "real/data", "data"},
          {{"drive", "real/c"}, {"real/c/WooFqDaz9/DatZData.txt", "../../data/transfer.txt"}},
          "drive/WooFqDaz9/DatZData.txt",
          "real/data/transfer.txt"},
         {"file real/data/transfer.txt", "folder real/data"}},
        // The folder cannot be opened to flush it: the file system it lies on is flushed.
        {{"a new file in a folder not listed",
          {"WooFqDaz9"},
          {},
          "WooFqDaz9/DatZData.txt",
          "WooFqDaz9/DatZData.txt",
          std::nullopt,
          {"WooFqDaz9"}},
         {"file WooFqDaz9/DatZData.txt", "file system of WooFqDaz9/DatZData.txt"}},
        {{"a file there already, in a folder not listed",
          {"WooFqDaz9"},
          {},
          "WooFqDaz9/DatZData.txt",
          "WooFqDaz9/DatZData.txt",
          "old content",
          {"WooFqDaz9"}},
         {"file WooFqDaz9/DatZData.txt", "file system of WooFqDaz9/DatZData.txt"}},
        {{"a dangling link in a folder not listed, to a listed one",
          {"WooFqDaz9", "data"},
          {{"WooFqDaz9/DatZData.txt", "../data/transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "data/transfer.txt",
          std::nullopt,
          {"WooFqDaz9"}},
         {"file data/transfer.txt", "folder data"}},
        {{"a dangling link to a folder not listed",
          {"WooFqDaz9", "data"},
          {{"WooFqDaz9/DatZData.txt", "../data/transfer.txt"}},
          "WooFqDaz9/DatZData.txt",
          "data/transfer.txt",
          std::nullopt,
          {"data"}},
         {"file data/transfer.txt", "file system of data/transfer.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.what);
        Scene scene(c.layout);
        scene.build();
        if (HasFatalFailure()) return;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            EXPECT_EQ(Scene::outcome(WriteBlankTransferFile), "");
            EXPECT_EQ(scene.fileBytes(), kBlank);
            EXPECT_EQ(scene.flushed(), c.flushed);
            EXPECT_EQ(scene.transferIsLink(), !c.layout.links.empty());
        }
    }
}

// On C: the transfer folder Wine reaches in another case is the one that gets the entry, and
// the one flushed.
TEST(TransferFlush, NewEntryInAFolderOfAnotherCaseOnC) {
    const testsupport::SavedEnvironment environment;
    const std::string folder =
        "p/drive_c/" + testsupport::lower(testsupport::kTransferFolderBelowC);
    const std::string ours = "p/drive_c/" + testsupport::kTransferFolderBelowC;
    ASSERT_NE(folder, ours) << "no capital letter in the transfer folder's name";
    const std::string file = "file " + folder + "/" + testsupport::kTransferName;
    Scene scene({"a folder of another case on C:",
                 {folder},
                 {},
                 "p/drive_c/" + testsupport::kTransferBelowC,
                 folder + "/" + testsupport::kTransferName});
    ::setenv("WINEPREFIX", testsupport::utf8(scene / "p").c_str(), 1);
    scene.build();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(Scene::outcome(WriteBlankTransferFile), "");
        EXPECT_EQ(scene.fileBytes(), kBlank);
        EXPECT_EQ(scene.flushed(), (Flushed{file, "folder " + folder}));
    }
    EXPECT_FALSE(fs::exists(scene / ours));
}

TEST(TransferFlush, FailedFlushOfTheNewEntryIsDiskFullWhenItIsOursAndTheNextRunWorks) {
    const Layout plain{
        "a plain folder", {"WooFqDaz9"}, {}, "WooFqDaz9/DatZData.txt", "WooFqDaz9/DatZData.txt"};
    Layout unlisted = plain;
    unlisted.what = "a folder not listed";
    unlisted.unlisted = {"WooFqDaz9"};
    struct Case {
        const char* what;
        const Layout& layout;
        std::vector<Injection> injections;
        std::string message;  // the error box, or none
        std::string bytes;    // the transfer file afterwards
        Flushed flushed;
    };
    const std::string file = "file WooFqDaz9/DatZData.txt";
    const Case cases[] = {
        {"EIO from the folder's flush",
         plain,
         {{FlushKind::folder, EIO, 1}},
         "101 Disk Full",
         "",
         {file, "folder WooFqDaz9"}},
        // The file system's flush reports the write-back errors of every file on it; once it
        // has failed, the file's own flush tells whether the failure is ours.
        {"EIO from the file system's flush, and from the file's own flush after it",
         unlisted,
         {{FlushKind::fileSystem, EIO, 1}, {FlushKind::file, EIO, 1, 1}},
         "101 Disk Full",
         "",
         {file, "file system of WooFqDaz9/DatZData.txt", file}},
        {"ENOSPC from the file system's flush, and from the file's own flush after it",
         unlisted,
         {{FlushKind::fileSystem, ENOSPC, 1}, {FlushKind::file, ENOSPC, 1, 1}},
         "101 Disk Full",
         "",
         {file, "file system of WooFqDaz9/DatZData.txt", file}},
        {"EIO from the file system's flush alone: another file's write-back error",
         unlisted,
         {{FlushKind::fileSystem, EIO, 1}},
         "",
         kBlank,
         {file, "file system of WooFqDaz9/DatZData.txt", file}},
        {"EINTR from the folder's flush, then done",
         plain,
         {{FlushKind::folder, EINTR, 1}},
         "",
         kBlank,
         {file, "folder WooFqDaz9", "folder WooFqDaz9"}},
        {"EINVAL: a file system that keeps no folder to flush",
         plain,
         {{FlushKind::folder, EINVAL, 1}},
         "",
         kBlank,
         {file, "folder WooFqDaz9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.layout);
        scene.build();
        if (HasFatalFailure()) return;
        injections = c.injections;
        EXPECT_EQ(Scene::outcome(WriteBlankTransferFile), c.message);
        EXPECT_EQ(scene.fileBytes(), c.bytes);
        EXPECT_EQ(scene.flushed(), c.flushed);
        // The next run works.
        EXPECT_EQ(Scene::outcome(WriteBlankTransferFile), "");
        EXPECT_EQ(scene.fileBytes(), kBlank);
        EXPECT_EQ(scene.flushed(), (Flushed{file, c.layout.unlisted.empty()
                                                      ? "folder WooFqDaz9"
                                                      : "file system of WooFqDaz9/DatZData.txt"}));
    }
}

TEST(TransferFlush, RecordConvertedIntoAFolderNotListed) {
    Scene scene({"a folder not listed",
                 {"WooFqDaz9"},
                 {},
                 "WooFqDaz9/DatZData.txt",
                 "WooFqDaz9/DatZData.txt",
                 std::nullopt,
                 {"WooFqDaz9"}});
    scene.build();
    if (HasFatalFailure()) return;
    testsupport::writeBytes(scene / "record.txt",
                            "Jiří\nNovák\n1.2.1990\n4\n5\n6\n7\n8\n9\n)10\n11\n12\n13\n");
    const std::string record = testsupport::utf8(scene / "record.txt");
    EXPECT_EQ(Scene::outcome([&] { ConvertSourceFile(record); }), "");
    EXPECT_EQ(scene.fileBytes(),
              "Jiri\r\nNovak\r\n1.2.1990\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"
              ")10\r\n11\r\n12\r\n13\r\n");
    EXPECT_EQ(scene.flushed(),
              (Flushed{"file WooFqDaz9/DatZData.txt", "file system of WooFqDaz9/DatZData.txt"}));
    EXPECT_EQ(Scene::outcome(WriteBlankTransferFile), "");
    EXPECT_EQ(scene.fileBytes(), kBlank);
}

}  // namespace
}  // namespace conversion
