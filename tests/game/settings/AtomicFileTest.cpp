#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/settings/AtomicFile.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(AtomicFile, CreatesAndReplacesWholeFilesAndLeavesNoTemporaryFile) {
    test::TempFolder folder;
    auto path = folder / "config.json";
    std::string error;
    ASSERT_TRUE(game::WriteFileAtomically(path, "a much longer first content", error)) << error;
    // The second content is shorter, 5 bytes after 27, so bytes of the old file left behind the
    // new ones would show in the comparison.
    ASSERT_TRUE(game::WriteFileAtomically(path, "short", error)) << error;
    EXPECT_EQ(test::ReadBytes(path), "short");
    // Empty content is a valid write: it succeeds and leaves an existing file of length zero.
    ASSERT_TRUE(game::WriteFileAtomically(path, "", error)) << error;
    EXPECT_EQ(test::ReadBytes(path), "");
    EXPECT_EQ(test::Entries(folder.Path()), std::vector<std::string>{"config.json"});
}

TEST(AtomicFile, CreatesAMissingFolder) {
    test::TempFolder folder;
    auto path = folder / "a" / "b" / "profile.json";
    std::string error;
    // The length is given because the content starts with a zero byte, at which a plain literal
    // would end. Two folder levels are missing, not just one.
    ASSERT_TRUE(game::WriteFileAtomically(path, std::string("\0\x01\xFF", 3), error)) << error;
    EXPECT_EQ(test::ReadBytes(path), std::string("\0\x01\xFF", 3));
}

TEST(AtomicFile, AFailedWriteKeepsTheEarlierFileAndCleansUp) {
    test::TempFolder folder;
    // The target is a folder that is not empty: the final rename fails after the data was
    // written to the temporary file.
    auto blocked = folder / "config.json";
    std::filesystem::create_directory(blocked);
    test::WriteBytes(blocked / "keep", "old");
    std::string error;
    EXPECT_FALSE(game::WriteFileAtomically(blocked, "new", error));
    EXPECT_NE(error.find("config.json"), std::string::npos) << error;
    EXPECT_EQ(test::ReadBytes(blocked / "keep"), "old");
    EXPECT_EQ(test::Entries(folder.Path()), std::vector<std::string>{"config.json"});

    // A folder that cannot be created, because a file stands where it should be.
    test::WriteBytes(folder / "file", "x");
    error.clear();
    EXPECT_FALSE(game::WriteFileAtomically(folder / "file" / "config.json", "new", error));
    EXPECT_FALSE(error.empty());
}

// A socket bound at `path`, left in place as a file of its kind once closed.
void MakeSocket(const std::filesystem::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

// Names in a folder that a write left behind: its temporary files.
std::vector<std::string> Temporaries(const std::filesystem::path& folder) {
    std::vector<std::string> left;
    for (const auto& name : test::Entries(folder))
        if (name.front() == '.') left.push_back(name);
    return left;
}

// What stands at the path of a save decides it: a regular file (or nothing yet) is replaced
// whole; a link is followed to the file it names, which is replaced in its own folder while
// the link stays; anything else is refused in one line and left as it was.
TEST(AtomicFile, ReplacesOnlyRegularFilesAndFollowsLinksToThem) {
    struct Case {
        const char* name;
        std::function<void(const test::TempFolder&)> make;  // what stands at "save" (and beside it)
        std::optional<std::string> written;                 // the file that gets the new bytes; none: refused
        std::string error;                                  // a part of the reason when refused
    };
    const std::vector<Case> cases = {
        {"nothing yet", [](auto&) {}, "save", ""},
        {"a regular file", [](auto& f) { test::WriteBytes(f / "save", "old"); }, "save", ""},
        {"a FIFO", [](auto& f) { ASSERT_EQ(::mkfifo((f / "save").c_str(), 0600), 0); }, std::nullopt,
         "save is a FIFO, not a regular file"},
        {"an empty folder", [](auto& f) { std::filesystem::create_directory(f / "save"); }, std::nullopt,
         "save is a folder, not a regular file"},
        {"a socket", [](auto& f) { MakeSocket(f / "save"); }, std::nullopt, "save is a socket, not a regular file"},
        {"a link to a file in another folder",
         [](auto& f) {
             std::filesystem::create_directory(f / "real");
             test::WriteBytes(f / "real" / "target", "old");
             std::filesystem::create_symlink("real/target", f / "save");
         },
         "real/target", ""},
        {"a dangling link", [](auto& f) { std::filesystem::create_symlink("target", f / "save"); }, "target", ""},
        {"a chain of links, absolute and relative",
         [](auto& f) {
             std::filesystem::create_directories(f / "a" / "b");
             test::WriteBytes(f / "a" / "b" / "target", "old");
             std::filesystem::create_symlink("b/target", f / "a" / "second");
             std::filesystem::create_symlink(f / "a" / "second", f / "save");
         },
         "a/b/target", ""},
        {"a link to a FIFO",
         [](auto& f) {
             ASSERT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
             std::filesystem::create_symlink("fifo", f / "save");
         },
         std::nullopt, "fifo, which is a FIFO, not a regular file"},
        {"links in a loop",
         [](auto& f) {
             std::filesystem::create_symlink("other", f / "save");
             std::filesystem::create_symlink("save", f / "other");
         },
         std::nullopt, "more than 40 symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        c.make(folder);
        const auto before = test::Entries(folder.Path());
        const auto kind = std::filesystem::symlink_status(folder / "save").type();
        std::string error;
        const bool ok = game::WriteFileAtomically(folder / "save", "new", error);
        EXPECT_EQ(ok, c.written.has_value()) << error;
        if (c.written) {
            EXPECT_EQ(test::ReadBytes(folder / *c.written), "new");
            EXPECT_EQ(test::ReadBytes(folder / "save"), "new");
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / *c.written)));
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
            EXPECT_EQ(test::Entries(folder.Path()), before);
        }
        // What stood there stays what it was: a link a link, a FIFO a FIFO.
        if (kind != std::filesystem::file_type::not_found) {
            EXPECT_EQ(std::filesystem::symlink_status(folder / "save").type(), kind);
        }
        // No temporary file stays, in the folder of the link or in that of its target.
        EXPECT_TRUE(Temporaries(folder.Path()).empty());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
            if (std::filesystem::is_directory(std::filesystem::symlink_status(entry.path()))) {
                EXPECT_TRUE(Temporaries(entry.path()).empty()) << entry.path();
            }
        }
    }
}

// A device node in the place of a save (as "--record /dev/null" would be, run by root) stays a
// device: the node made here has /dev/null's numbers, in a folder of the test's own.
TEST(AtomicFile, NeverReplacesADeviceNode) {
    test::TempFolder folder;
    const auto node = folder / "null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
    std::string error;
    EXPECT_FALSE(game::WriteFileAtomically(node, "new", error));
    EXPECT_EQ(error, node.string() + " is a character device, not a regular file");
    EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status(node)));
    EXPECT_FALSE(game::CheckWritable(node, error));
    EXPECT_EQ(test::Entries(folder.Path()), std::vector<std::string>{"null"});
}

// The check made at start for a file that is written only when the run ends: what the write
// would meet, found now, and nothing left behind but the folder it needs.
TEST(AtomicFile, CheckWritableFindsWhatTheWriteWouldMeet) {
    test::TempFolder folder;
    test::WriteBytes(folder / "file", "x");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"a new file in a new folder", folder / "new" / "run.jsonl", true},
        {"an existing file", folder / "file", true},
        {"a FIFO", folder / "fifo", false},
        {"a folder", folder.Path(), false},
        {"under a regular file", folder / "file" / "run.jsonl", false},
        {"where no file can be made", "/proc/orbmerge-check/run.jsonl", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(game::CheckWritable(c.path, error), c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    EXPECT_EQ(test::Entries(folder.Path()), (std::vector<std::string>{"fifo", "file", "new"}));
    EXPECT_TRUE(test::Entries(folder / "new").empty());
    EXPECT_EQ(test::ReadBytes(folder / "file"), "x");
}

TEST(AtomicFile, ReadingIsBoundedAndReportsWhatWentWrong) {
    test::TempFolder folder;
    test::WriteBytes(folder / "f", "12345");
    struct Case {
        const char* name;
        std::filesystem::path path;
        size_t limit;
        // No value means that the read has to fail and set the error.
        std::optional<std::string> content;
    };
    // The limit is inclusive: five bytes pass with a limit of 5. With 4 the read fails and does
    // not hand out a shortened "1234".
    const std::vector<Case> cases = {
        {"whole file", folder / "f", 5, "12345"},
        {"over the limit", folder / "f", 4, std::nullopt},
        {"missing", folder / "missing", 100, std::nullopt},
        {"a folder", folder.Path(), 100, std::nullopt},
        {"a FIFO, which would wait for a writer for ever", folder / "fifo", 100, std::nullopt},
        {"a device", "/dev/zero", 100, std::nullopt},
        {"a link to a regular file", folder / "link", 5, "12345"},
    };
    // The table holds nothing but paths, so the FIFO and the link may be created after it, as long
    // as they exist before the loop reads them.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "f", folder / "link");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(game::ReadWholeFile(c.path, c.limit, error), c.content);
        // Content and error exclude each other: a successful read leaves the error empty, a failed
        // one fills it.
        EXPECT_EQ(error.empty(), c.content.has_value()) << error;
    }
    std::string error;
    game::ReadWholeFile(folder / "fifo", 100, error);
    EXPECT_EQ(error, (folder / "fifo").string() + " is not a regular file");
}

TEST(AtomicFile, RemovesOnlyTheTemporaryFilesOfAnInterruptedWrite) {
    test::TempFolder folder;
    auto path = folder / "profile.json";
    for (const char* name :
         {"profile.json", ".profile.json.a1B2c3", ".profile.json.zzzzzz", ".profile.json.short",
          ".profile.json.toolong7", ".config.json.a1B2c3", "profile.json.unreadable-20261223T101500"})
        test::WriteBytes(folder / name, "x");
    std::filesystem::create_directory(folder / ".profile.json.folder");
    std::filesystem::create_symlink(folder / "profile.json", folder / ".profile.json.link01");

    auto removed = game::RemoveLeftoverTemporaryFiles(path);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed,
              (std::vector<std::filesystem::path>{folder / ".profile.json.a1B2c3", folder / ".profile.json.zzzzzz"}));
    EXPECT_EQ(test::Entries(folder.Path()),
              (std::vector<std::string>{".config.json.a1B2c3", ".profile.json.folder", ".profile.json.link01",
                                        ".profile.json.short", ".profile.json.toolong7", "profile.json",
                                        "profile.json.unreadable-20261223T101500"}));
    EXPECT_TRUE(game::RemoveLeftoverTemporaryFiles(folder / "missing" / "profile.json").empty());
}

TEST(AtomicFile, MovesAFileAsideUnderANewNameEachTime) {
    test::TempFolder folder;
    auto path = folder / "profile.json";
    std::vector<std::string> names;
    for (const char* content : {"first", "second", "third"}) {
        test::WriteBytes(path, content);
        std::string error;
        auto aside = game::MoveAside(path, "unreadable", error);
        ASSERT_TRUE(aside) << error;
        // The old path has to be free afterwards, since the caller is going to write a new file
        // there.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(test::ReadBytes(*aside), content) << "never over an earlier one";
        names.push_back(aside->filename().string());
    }
    // profile.json.unreadable-YYYYMMDDTHHMMSS, then "-2", "-3" within the same second
    const std::regex form(R"(profile\.json\.unreadable-\d{8}T\d{6}(-\d+)?)");
    for (const auto& name : names) EXPECT_TRUE(std::regex_match(name, form)) << name;
    // std::unique compares neighbours only, so equal names must first be sorted next to each
    // other. It returns the end when it drops nothing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());

    std::string error;
    EXPECT_FALSE(game::MoveAside(folder / "missing", "unreadable", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
