#pragma once
// Text encodings at the socket's edge: bytes from a client become valid UTF-8, and text for a
// client becomes ASCII.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// Decodes bytes as UTF-8; every maximal invalid subsequence becomes one U+FFFD, as the Unicode
// standard recommends. The result is always valid UTF-8.
std::string DecodeUtf8(const uint8_t* data, size_t size);
inline std::string DecodeUtf8(std::string_view bytes) {
    return DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One byte per character: ASCII stays, every other character (and every invalid sequence)
// becomes a question mark.
std::string EncodeAscii(std::string_view utf8);

// Removes leading and trailing white space in the Unicode sense (ASCII controls 9 to 13, space,
// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view TrimWhiteSpace(std::string_view utf8);

// ASCII-only letter case, enough for header and member names, which are ASCII.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace game
