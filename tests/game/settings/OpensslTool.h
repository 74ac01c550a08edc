#pragma once
// The openssl command-line tool as an independent peer for the profile file, and a scoped
// profile key for tests.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "game/settings/Encryption.h"
#include "tests/support/TempFolder.h"

namespace test {

constexpr const char* TestKeyHex = "000102030405060708090a0b0c0d0e0f";
constexpr const char* OtherKeyHex = "ffeeddccbbaa99887766554433221100";

inline std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Runs a shell command; true when it exits 0.
inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// The profile file (IV, then ciphertext) that the openssl tool makes of `plaintext`.
inline std::string OpensslFile(const TempFolder& folder, std::string_view keyHex, std::string_view ivHex,
                               std::string_view plaintext) {
    WriteBytes(folder / "plain.in", plaintext);
    bool ok =
        RunCommand("openssl enc -aes-128-cbc -K " + std::string(keyHex) + " -iv " + std::string(ivHex) + " -in '" +
                   (folder / "plain.in").string() + "' -out '" + (folder / "cipher.out").string() + "'");
    EXPECT_TRUE(ok) << "openssl enc failed";
    std::string iv;
    for (size_t i = 0; i + 1 < ivHex.size(); i += 2)
        iv += static_cast<char>(std::stoi(std::string(ivHex.substr(i, 2)), nullptr, 16));
    return iv + ReadBytes(folder / "cipher.out");
}

// The plain text of a profile file as the openssl tool decrypts it, or none when it fails.
inline std::optional<std::string> OpensslDecrypt(const TempFolder& folder, const std::string& fileBytes,
                                                 std::string_view keyHex = TestKeyHex) {
    if (fileBytes.size() < 16) return std::nullopt;
    WriteBytes(folder / "cipher.in", fileBytes.substr(16));
    if (!RunCommand("openssl enc -d -aes-128-cbc -K " + std::string(keyHex) + " -iv " + Hex(fileBytes.substr(0, 16)) +
                    " -in '" + (folder / "cipher.in").string() + "' -out '" + (folder / "plain.out").string() + "'"))
        return std::nullopt;
    return ReadBytes(folder / "plain.out");
}

// Puts the profile key variable to a value for the lifetime of the object.
class ScopedProfileKey {
public:
    explicit ScopedProfileKey(const char* hex = TestKeyHex) {
        if (const char* old = std::getenv(game::Encryption::KeyVariable)) saved_ = old;
        Set(hex);
    }
    ~ScopedProfileKey() {
        if (saved_)
            Set(saved_->c_str());
        else
            Set(nullptr);
    }
    ScopedProfileKey(const ScopedProfileKey&) = delete;
    ScopedProfileKey& operator=(const ScopedProfileKey&) = delete;

    static void Set(const char* hex) {
        if (hex)
            ::setenv(game::Encryption::KeyVariable, hex, 1);
        else
            ::unsetenv(game::Encryption::KeyVariable);
        game::Encryption::ReloadKey();
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace test
