/*
 * Turns text into the bytes of an encrypted file and back through OpenSSL's EVP calls, and finds
 * the key for both directions. EncryptTo goes through Encrypt, which draws a vector, to RunCipher
 * and then to the disk; DecryptFrom reads the disk, and Decrypt splits off the vector, runs the
 * cipher and converts the text to UTF-8. Both directions share one key in a function-local static,
 * which RunCipher looks up on each pass. A failure travels up as an empty optional with a text in
 * `error`, and the two file functions log it.
 */
#include "game/settings/Encryption.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/core/Log.h"
#include "game/settings/AtomicFile.h"

namespace game {
namespace {

// The key used when ORBMERGE_PROFILE_KEY is not set. Profiles written under it are readable
// by every build that has no key of its own.
constexpr Encryption::KeyBytes DefaultKey{0xf5, 0x1a, 0xeb, 0xa9, 0xcb, 0xa0, 0x53, 0xec,
                                          0xe4, 0x6a, 0x7d, 0xda, 0x19, 0x47, 0x87, 0xcb};

// None when the variable is set but holds no key: then nothing is encrypted or decrypted at
// all, rather than falling back to the built-in key and writing a profile the user's own key
// cannot read.
std::optional<Encryption::KeyBytes> KeyFromEnvironment() {
    const char* text = std::getenv(Encryption::KeyVariable);
    if (!text) return DefaultKey;
    return Encryption::ParseKey(text);
}

// The environment is read on the first call only; a later change of the variable shows after
// ReloadKey, which assigns through this reference.
std::optional<Encryption::KeyBytes>& KeyStorage() {
    static std::optional<Encryption::KeyBytes> key = KeyFromEnvironment();
    return key;
}

// The reason OpenSSL gives for the last failure, and an empty error queue afterwards.
std::string OpenSslError(const char* what) {
    // Takes the oldest queued entry; 0 means the queue is empty, and the text is then just `what`.
    unsigned long code = ERR_get_error();
    std::string text = what;
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    // Drops the remaining entries, so that a later failure is not reported with a reason left from
    // this one.
    ERR_clear_error();
    return text;
}

// Lets the smart pointer free the context on every early return of RunCipher.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Runs one AES-128-CBC pass (PKCS#7 padding) over `input`.
std::optional<std::string> RunCipher(bool encrypt, const unsigned char* iv, std::string_view input,
                                     std::string& error) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        error = OpenSslError("cannot create a cipher");
        return std::nullopt;
    }
    const auto& key = Encryption::Key();
    if (!key) {
        error = std::string(Encryption::KeyVariable) + " is not 32 hexadecimal digits";
        return std::nullopt;
    }
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key->data(), iv, encrypt ? 1 : 0) != 1) {
        error = OpenSslError("cannot set up AES-128-CBC");
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes of text become 32 in a
    // buffer of 36, and 16 become 32.
    std::string output(input.size() + Encryption::BlockSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    // EVP takes int lengths; inputs are bounded far below that by MaximumFileSize.
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1) {
        error = OpenSslError(encrypt ? "encryption failed" : "decryption failed");
        return std::nullopt;
    }
    int last = 0;
    // Writes what the update held back, hence the offset: the padded last block when encrypting,
    // the last block without its padding when decrypting. The padding is checked here, so a wrong
    // key usually shows at this point and not earlier.
    if (EVP_CipherFinal_ex(context.get(), out + written, &last) != 1) {
        error = OpenSslError(encrypt ? "encryption failed" : "bad padding, a damaged file or another key");
        return std::nullopt;
    }
    // Cuts the spare room off. Decrypting 32 bytes that hold 20 of text gives 16 from the update
    // and 4 from the final call.
    output.resize(static_cast<size_t>(written + last));
    return output;
}

// Appends one code point as one to four bytes. U+20AC takes the three-byte branch and becomes E2
// 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form. Both decoders below rely on this
    // replacement and pass such values on unchecked.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Builds the value from the most significant byte down, so little-endian input is walked
// backwards: 41 00 is read as 00, then 41, giving 0x0041. The caller must make sure that `width`
// bytes exist from `at` on.
uint32_t ReadUnit(std::string_view bytes, size_t at, size_t width, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        auto b = static_cast<unsigned char>(bytes[at + (bigEndian ? i : width - 1 - i)]);
        value = (value << 8) | b;
    }
    return value;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        uint32_t unit = ReadUnit(bytes, i, 2, bigEndian);
        // A pair needs four bytes. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. When the
        // second unit is no low surrogate, only the first is consumed and the second is decoded on
        // its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 4 <= bytes.size()) {
            uint32_t low = ReadUnit(bytes, i + 2, 2, bigEndian);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD there
    }
    // An odd byte at the end is half a unit and becomes one replacement character.
    if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string out;
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) AppendUtf8(out, ReadUnit(bytes, i, 4, bigEndian));
    if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

// The order of the tests matters: the UTF-32 little-endian mark begins with the UTF-16 one, so it
// must be tried first. The sv suffix keeps the zero bytes inside the marks, at which a plain C
// string would end. Text shorter than a mark cannot match it.
std::string DecodeTextByByteOrderMark(std::string_view bytes) {
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) return std::string(bytes.substr(3));
    if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUtf32(bytes.substr(4), false);
    if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUtf32(bytes.substr(4), true);
    if (starts("\xFF\xFE"sv)) return DecodeUtf16(bytes.substr(2), false);
    if (starts("\xFE\xFF"sv)) return DecodeUtf16(bytes.substr(2), true);
    return std::string(bytes);
}

const std::optional<Encryption::KeyBytes>& Encryption::Key() { return KeyStorage(); }

// Overwrites the stored key in place, so a reference obtained from Key earlier shows the new one
// too.
void Encryption::ReloadKey() { KeyStorage() = KeyFromEnvironment(); }

std::optional<Encryption::KeyBytes> Encryption::ParseKey(std::string_view hex) {
    // Checking the length first keeps the indexing below in range; an empty value ends here as
    // well.
    if (hex.size() != 2 * KeyBytes{}.size()) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    KeyBytes key{};
    for (size_t i = 0; i < key.size(); ++i) {
        int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Two digits make one byte: "3C" is 3 * 16 + 12 = 60.
        key[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return key;
}

std::optional<std::string> Encryption::Encrypt(std::string_view plaintext, std::string& error) {
    if (plaintext.size() > MaximumFileSize) {
        error = "the text is larger than " + std::to_string(MaximumFileSize) + " bytes";
        return std::nullopt;
    }
    unsigned char iv[BlockSize];
    // A new vector for each call makes the same text encrypt to different bytes. If none can be
    // drawn, nothing is encrypted.
    if (RAND_bytes(iv, sizeof iv) != 1) {
        error = OpenSslError("cannot draw an initialisation vector");
        return std::nullopt;
    }
    auto ciphertext = RunCipher(true, iv, plaintext, error);
    if (!ciphertext) return std::nullopt;
    // The vector goes in front, where Decrypt looks for it: a text of 20 bytes gives 16 + 32 = 48.
    return std::string(reinterpret_cast<const char*>(iv), sizeof iv) + *ciphertext;
}

std::optional<std::string> Encryption::Decrypt(std::string_view fileBytes, std::string& error) {
    if (fileBytes.size() > MaximumFileSize) {
        error = "the file is larger than " + std::to_string(MaximumFileSize) + " bytes";
        return std::nullopt;
    }
    // A file shorter than the vector leaves the missing bytes zero; its empty ciphertext then
    // fails on the padding like any other damaged file.
    unsigned char iv[BlockSize] = {};
    // The smaller length keeps the copy inside the input and the substr position valid, since
    // substr throws past the end.
    size_t ivLength = std::min(fileBytes.size(), BlockSize);
    std::copy_n(fileBytes.begin(), ivLength, iv);
    auto plain = RunCipher(false, iv, fileBytes.substr(ivLength), error);
    if (!plain) return std::nullopt;
    return DecodeTextByByteOrderMark(*plain);
}

bool Encryption::EncryptTo(const std::filesystem::path& path, std::string_view json, std::string* reason) {
    std::string error;
    std::string text(json);
    // Added before encryption, so the line feed is part of the text that DecryptFrom returns.
    text += '\n';
    auto bytes = Encrypt(text, error);
    // The file is written only after encryption has succeeded; `error` then tells which of the two
    // steps failed.
    if (bytes && WriteFileAtomically(path, *bytes, error)) return true;
    engine::Log::Error("The encryption failed. {0}", error);
    if (reason) *reason = error;
    return false;
}

bool Encryption::DecryptFrom(const std::filesystem::path& path, std::optional<std::string>& result) {
    std::string error;
    // Cleared first, so that a value left by the caller cannot pass for success below. An empty
    // decrypted text still counts as success, because the test is on the optional and not on its
    // content.
    result.reset();
    auto bytes = ReadWholeFile(path, MaximumFileSize, error);
    if (bytes) result = Decrypt(*bytes, error);
    if (result) return true;
    engine::Log::Error("The decryption failed. {0}", error);
    return false;
}

}  // namespace game
