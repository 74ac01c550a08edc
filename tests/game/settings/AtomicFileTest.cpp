/*
 * Exercises the file helpers on a real temporary folder: replacing a file in one step, reading up
 * to a limit, clearing leftovers of interrupted writes and moving a file out of the way. Failure
 * comes back as a false or empty result together with a text in the error argument, and the tests
 * check both. Several also compare the complete folder listing, because a stray temporary file
 * would not show in the result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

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
    // A leftover is the target's name with a leading dot and a suffix of six characters. "short"
    // has five, "toolong7" has eight, and the .config.json name belongs to another target, so
    // these stay.
    for (const char* name : {"profile.json", ".profile.json.a1B2c3", ".profile.json.zzzzzz", ".profile.json.short",
                             ".profile.json.toolong7", ".config.json.a1B2c3", "profile.json.unreadable-20261223T101500"})
        test::WriteBytes(folder / name, "x");
    // "folder" and "link01" have the right six characters, so it is their file type alone that
    // spares them.
    std::filesystem::create_directory(folder / ".profile.json.folder");
    std::filesystem::create_symlink(folder / "profile.json", folder / ".profile.json.link01");

    auto removed = game::RemoveLeftoverTemporaryFiles(path);
    // Folder entries come in no particular order, so the result is sorted before it is compared.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::filesystem::path>{folder / ".profile.json.a1B2c3", folder / ".profile.json.zzzzzz"}));
    EXPECT_EQ(test::Entries(folder.Path()),
              (std::vector<std::string>{".config.json.a1B2c3", ".profile.json.folder", ".profile.json.link01",
                                        ".profile.json.short", ".profile.json.toolong7", "profile.json",
                                        "profile.json.unreadable-20261223T101500"}));
    // A missing folder counts as nothing to remove and raises no exception.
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
