#pragma once
// Encryption of the profile file: AES-128 in CBC mode with PKCS#7 padding, a fresh random
// 16-byte initialisation vector written in front of the ciphertext.
//
// The key comes from the environment variable ORBMERGE_PROFILE_KEY (32 hexadecimal digits)
// when it is set, otherwise from the built-in default, so a build that needs its own key does
// not have to change the program. A variable that is set but holds no key (a typing mistake,
// an empty value) leaves no key at all: every encryption and decryption fails, and nothing is
// ever written under the built-in key instead. The key never appears in the log.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class Encryption {
public:
    using KeyBytes = std::array<uint8_t, 16>;
    static constexpr size_t BlockSize = 16;
    static constexpr const char* KeyVariable = "ORBMERGE_PROFILE_KEY";
    // Profile files are tiny; anything far larger is not ours.
    static constexpr size_t MaximumFileSize = 1 << 20;

    // The key in use, read from the environment on first use; none when the variable is set
    // but malformed.
    static const std::optional<KeyBytes>& Key();
    // Reads the environment again (tests, tools that switch keys).
    static void ReloadKey();
    // 32 hexadecimal digits (either case) as a key, or none.
    static std::optional<KeyBytes> ParseKey(std::string_view hex);

    // Writes the IV and the ciphertext of `json` and one line feed to `path`, replacing the
    // file whole. Logs and returns false on failure (with the reason in `reason` when given);
    // an earlier file then stays untouched.
    static bool EncryptTo(const std::filesystem::path& path, std::string_view json, std::string* reason = nullptr);
    // Reads and decrypts `path`. On failure logs, sets `result` to none and returns false.
    static bool DecryptFrom(const std::filesystem::path& path, std::optional<std::string>& result);

    // The same on bytes in memory: the file's content from a plain text, and the text from a
    // file's content (decoded by its byte-order mark, if any).
    static std::optional<std::string> Encrypt(std::string_view plaintext, std::string& error);
    static std::optional<std::string> Decrypt(std::string_view fileBytes, std::string& error);
};

// Text bytes as UTF-8: a UTF-8 byte-order mark is removed; a UTF-16 or UTF-32 one selects that
// encoding, whose code units are converted (broken ones become U+FFFD). Without a mark the
// bytes are taken as UTF-8 and returned unchanged.
std::string DecodeTextByByteOrderMark(std::string_view bytes);

}  // namespace game
