/*
 * Tests the profile file encryption alone and against the openssl command-line tool, so a mistake
 * made alike in writing and reading can't cancel itself out. Text goes through EncryptTo into a
 * temporary folder and on to the tool as raw bytes, or from the tool through DecryptFrom. Failures
 * are judged by the return value, the captured log lines and what is left on disk. The key is
 * process-wide state taken from an environment variable, so tests that touch files run under a
 * fixture that sets and restores it. Key parsing and text decoding need neither.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/settings/Encryption.h"
#include "tests/game/settings/OpensslTool.h"

namespace {

using game::Encryption;

using test::OpensslFile;
using test::OtherKeyHex;
using test::RunCommand;
using test::TestKeyHex;

// Every test runs under a known key and leaves the environment as it found it.
class EncryptionTest : public ::testing::Test {
protected:
    // Setting the variable alone isn't enough: the guard also reloads the key on each change, on
    // construction and on destruction.
    test::ScopedProfileKey key_;
    test::TempFolder folder_;
};

TEST(EncryptionKey, ParsesExactlyThirtyTwoHexDigits) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The space and 0x entries are 32 characters long, so a length check alone can't turn them
    // down. The others cover upper, lower and mixed case, 31 and 33 digits, and one wrong letter
    // at the end.
    const std::vector<Case> cases = {
        {"0044a19fb750530416951ba54075f42f", true},   {"000102030405060708090A0B0C0D0E0F", true},
        {"f51aEBa9cba053ece46a7dda194787cb", true},   {"0044a19fb750530416951ba54075f42", false},
        {"0044a19fb750530416951ba54075f42f0", false}, {"", false},
        {"0044a19fb750530416951ba54075f42g", false},  {" 00102030405060708090a0b0c0d0e0f", false},
        {"0x0102030405060708090a0b0c0d0e0f", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto key = Encryption::ParseKey(c.text);
        ASSERT_EQ(key.has_value(), c.ok);
    }
    auto key = Encryption::ParseKey("000102030405060708090A0B0C0D0EfF");
    ASSERT_TRUE(key);
    // Two digits make one byte, first digit high: digits 20 and 21 are "0A" and give byte 10, and
    // the last pair "fF" gives 255.
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[10], 0x0a);
    EXPECT_EQ((*key)[15], 0xff);
}

TEST_F(EncryptionTest, TheKeyComesFromTheEnvironmentAndABadValueLeavesNoKeyAtAll) {
    EXPECT_EQ(Encryption::Key(), Encryption::ParseKey(TestKeyHex));

    test::ScopedProfileKey::Set(nullptr);
    auto builtIn = Encryption::Key();
    ASSERT_TRUE(builtIn);
    // Being different from the test key shows that the reload dropped the key loaded before.
    EXPECT_NE(*builtIn, *Encryption::ParseKey(TestKeyHex));

    // Set but malformed (empty included): no fallback to the built-in key, so nothing can be
    // written under it; the failure names the variable and never the value.
    for (const char* bad : {"secret-but-malformed-key-value!!", "", "0044a19fb750530416951ba54075f42"}) {
        SCOPED_TRACE(bad);
        test::ScopedProfileKey::Set(bad);
        EXPECT_FALSE(Encryption::Key());
        engine::LogCapture log;
        EXPECT_FALSE(Encryption::EncryptTo(folder_ / "profile.json", "{}"));
        // The key has to be checked before the file is opened for writing, or an empty file could
        // be left behind.
        EXPECT_FALSE(std::filesystem::exists(folder_ / "profile.json"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(Encryption::KeyVariable), std::string::npos) << log.Lines()[0];
        // The empty value is skipped because find("") matches at position 0 of any line, which
        // would fail the check.
        if (*bad) {
            EXPECT_EQ(log.Lines()[0].find(bad), std::string::npos);
        }
    }
}

TEST_F(EncryptionTest, OurFileIsIvThenCiphertextAndTheOpensslToolReadsIt) {
    auto path = folder_ / "profile.json";
    const std::string json = "{\n  \"Highscore\": 1234,\n  \"Characters\": [\n    \"Zandri\"\n  ]\n}";
    engine::LogCapture log;
    ASSERT_TRUE(Encryption::EncryptTo(path, json));
    EXPECT_TRUE(log.Lines().empty());

    // EncryptTo adds one line feed to the text, and DecryptFrom leaves it in place.
    EXPECT_EQ(test::OpensslDecrypt(folder_, test::ReadBytes(path)), json + "\n");

    std::optional<std::string> text;
    ASSERT_TRUE(Encryption::DecryptFrom(path, text));
    EXPECT_EQ(text, json + "\n");
}

TEST_F(EncryptionTest, FilesTheOpensslToolEncryptedAreReadWithTheirByteOrderMark) {
    struct Case {
        const char* name;
        std::string plaintext;
        std::string text;
    };
    // UTF-16 text holds zero bytes, so its length is given: 2 bytes of mark and four 2-byte units
    // make 10. An empty plaintext must give an empty string, not a missing one. Sixteen bytes fill
    // a block exactly, so the padding takes a second block of its own.
    const std::vector<Case> cases = {
        {"plain UTF-8", "{\"Highscore\": 7}\n", "{\"Highscore\": 7}\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF{\"Highscore\": 7}", "{\"Highscore\": 7}"},
        {"UTF-16 little-endian", std::string("\xFF\xFE{\0\"\0\xE4\0}\0", 10), "{\"\xC3\xA4}"},
        {"empty", "", ""},
        {"one whole block", std::string(16, 'a'), std::string(16, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = folder_ / "profile.json";
        test::WriteBytes(path, OpensslFile(folder_, TestKeyHex, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf", c.plaintext));
        std::optional<std::string> text;
        ASSERT_TRUE(Encryption::DecryptFrom(path, text));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(EncryptionTest, EverySaveDrawsANewVectorAndPadsToWholeBlocks) {
    auto path = folder_ / "profile.json";
    struct Case {
        size_t jsonLength;  // the file adds one line feed
        size_t fileLength;
    };
    // Size is 16 bytes of vector plus the text and its line feed, padded by 1 to 16 bytes. Length
    // 14 gives 15, padded to 16, so 32 in all; length 15 gives 16, which needs a full extra block,
    // so 48.
    const std::vector<Case> cases = {{0, 32}, {14, 32}, {15, 48}, {16, 48}, {30, 48}, {31, 64}, {1000, 16 + 1008}};
    std::vector<std::string> vectors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jsonLength);
        std::string json(c.jsonLength, 'x');
        // The same text is written twice to the same path, so a vector derived from either would
        // repeat.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_TRUE(Encryption::EncryptTo(path, json));
            std::string bytes = test::ReadBytes(path);
            EXPECT_EQ(bytes.size(), c.fileLength);
            vectors.push_back(bytes.substr(0, 16));
        }
    }
    // Sorting puts equal vectors side by side, where adjacent_find can see them.
    std::sort(vectors.begin(), vectors.end());
    EXPECT_EQ(std::adjacent_find(vectors.begin(), vectors.end()), vectors.end()) << "a vector was used twice";
}

TEST_F(EncryptionTest, ADamagedOrForeignFileFailsWithOneLogLine) {
    const std::string iv = "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf";
    const std::string plaintext = "{\n  \"Highscore\": 99,\n  \"Characters\": []\n}\n";  // three blocks
    // The fixed vector keeps the ciphertext the same in each run. With a random one, a damaged
    // block could now and then decrypt to valid padding and pass.
    const std::string good = OpensslFile(folder_, TestKeyHex, iv, plaintext);
    ASSERT_EQ(good.size(), 16u + 48u);
    std::string flipped = good;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x5A);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // With the last block cut off, the sizes still fit, but the text now ends in the "e" of
    // "Characters", byte 101, which is no padding length from 1 to 16.
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"shorter than the vector", good.substr(0, 10)},
        {"the vector alone", good.substr(0, 16)},
        {"not whole blocks", good.substr(0, 16 + 17)},
        {"last block cut off", good.substr(0, 16 + 32)},
        {"last block damaged", flipped},
        {"another key", OpensslFile(folder_, OtherKeyHex, iv, plaintext)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = folder_ / "profile.json";
        test::WriteBytes(path, c.bytes);
        engine::LogCapture log;
        // Starts with a value to prove that a failure clears the result.
        std::optional<std::string> text = "stale";
        EXPECT_FALSE(Encryption::DecryptFrom(path, text));
        EXPECT_FALSE(text.has_value());
        ASSERT_EQ(log.Lines().size(), 1u);
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(log.Lines()[0].rfind("The decryption failed. ", 0), 0u) << log.Lines()[0];
    }

    // A missing file fails the same way.
    engine::LogCapture log;
    std::optional<std::string> text;
    EXPECT_FALSE(Encryption::DecryptFrom(folder_ / "missing.json", text));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(EncryptionTest, AFailedWriteLogsAndKeepsTheEarlierFile) {
    auto path = folder_ / "profile.json";
    // A folder with a file in it stands at the target path, so no file can take its place.
    std::filesystem::create_directory(path);
    test::WriteBytes(path / "inside", "old");
    engine::LogCapture log;
    EXPECT_FALSE(Encryption::EncryptTo(path, "{}"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("The encryption failed. ", 0), 0u) << log.Lines()[0];
    EXPECT_EQ(log.Lines()[0].find(TestKeyHex), std::string::npos);
    EXPECT_EQ(test::ReadBytes(path / "inside"), "old");
}

TEST(TextDecoding, AByteOrderMarkSelectsTheEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The UTF-32 LE mark begins with the UTF-16 LE mark, so the longer one has to be tried first.
    // AC 20 is U+20AC, three bytes in UTF-8; D83D DE00 joins to U+1F600. A lone surrogate, a
    // leftover byte and 0x110000, one past the last code point, each become U+FFFD. Literals are
    // split where a following "a" would be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"no mark", "abc\xC3\xA4", "abc\xC3\xA4"},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "abc",
         "abc"},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\xAC\x20",
                     6),
         "a\xE2\x82\xAC"},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\x20\xAC", 6), "a\xE2\x82\xAC"},
        {"UTF-16 LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"UTF-16 lone surrogate and odd byte", std::string("\xFF\xFE\x3D\xD8x", 5), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-32 LE",
         std::string("\xFF\xFE\0\0"
                     "a\0\0\0\x00\xF6\x01\0",
                     12),
         "a\xF0\x9F\x98\x80"},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0a", 8), "a"},
        {"UTF-32 out of range", std::string("\xFF\xFE\0\0\0\0\x11\0", 8), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game::DecodeTextByByteOrderMark(c.bytes), c.text);
    }
}

}  // namespace
