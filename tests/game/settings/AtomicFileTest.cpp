#include <gtest/gtest.h>

#include "game/settings/AtomicFile.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(AtomicFile, CreatesAndReplacesWholeFilesAndLeavesNoTemporaryFile) {
    test::TempFolder folder;
    auto path = folder / "config.json";
    std::string error;
    ASSERT_TRUE(game::WriteFileAtomically(path, "a much longer first content", error)) << error;
    ASSERT_TRUE(game::WriteFileAtomically(path, "short", error)) << error;
    EXPECT_EQ(test::ReadBytes(path), "short");
    ASSERT_TRUE(game::WriteFileAtomically(path, "", error)) << error;
    EXPECT_EQ(test::ReadBytes(path), "");
    EXPECT_EQ(test::Entries(folder.Path()), std::vector<std::string>{"config.json"});
}

TEST(AtomicFile, CreatesAMissingFolder) {
    test::TempFolder folder;
    auto path = folder / "a" / "b" / "profile.json";
    std::string error;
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
        std::optional<std::string> content;
    };
    const std::vector<Case> cases = {
        {"whole file", folder / "f", 5, "12345"},
        {"over the limit", folder / "f", 4, std::nullopt},
        {"missing", folder / "missing", 100, std::nullopt},
        {"a folder", folder.Path(), 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(game::ReadWholeFile(c.path, c.limit, error), c.content);
        EXPECT_EQ(error.empty(), c.content.has_value()) << error;
    }
}

}  // namespace
