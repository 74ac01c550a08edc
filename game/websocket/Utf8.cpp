/*
 * Decodes UTF-8 that may be malformed and offers small text helpers on top. DecodeUtf8,
 * EncodeAscii and TrimWhiteSpace all step through their input with Next, which reports at least
 * one byte used even for bad input, so their loops always advance. They differ in what they do
 * with an invalid sequence: replace it with U+FFFD, write '?', or stop trimming.
 */
#include "game/websocket/Utf8.h"

namespace game {
namespace {

// Lies outside the Unicode range, so no decoded character can equal it; U+FFFD would not do, as it
// can occur in valid text.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Reads one character at data[0..size); returns it and how many bytes it took. An invalid
// sequence gives kInvalid and the length of its maximal subpart (at least 1).
std::pair<char32_t, size_t> Next(const uint8_t* s, size_t size) {
    // Reads before looking at size, so callers must pass at least one byte.
    uint8_t b = s[0];
    if (b < 0x80) return {b, 1};
    size_t need;
    uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
    char32_t cp;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2, cp = b & 0x0F;
        if (b == 0xE0) low = 0xA0;   // no overlong forms
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3, cp = b & 0x07;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {kInvalid, 1};
    }
    for (size_t k = 1; k <= need; ++k) {
        if (k >= size) return {kInvalid, k};
        uint8_t c = s[k];
        uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        // The offending byte is not counted, so it is read again as the start of the next
        // character: 0xE2 0x41 gives one invalid sequence and then 'A'.
        if (c < lo || c > hi) return {kInvalid, k};
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, need + 1};
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// The result can outgrow the reserved size, since one invalid byte becomes the three bytes of
// U+FFFD.
std::string DecodeUtf8(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        // A run of ASCII is itself; a client's texts are mostly nothing else.
        size_t ascii = i;
        while (ascii < size && data[ascii] < 0x80) ++ascii;
        out.append(reinterpret_cast<const char*>(data + i), ascii - i);
        // Moves past the ASCII run and leaves before Next could be called with nothing to read.
        if ((i = ascii) == size) break;
        auto [cp, length] = Next(data + i, size - i);
        AppendUtf8(out, cp == kInvalid ? U'\uFFFD' : cp);
        i += length;
    }
    return out;
}

std::string EncodeAscii(std::string_view utf8) {
    auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto [cp, length] = Next(s + i, utf8.size() - i);
        // One '?' stands for a whole character or invalid sequence, not for each byte; kInvalid is
        // above 0x80 and lands here too.
        out.push_back(cp < 0x80 ? static_cast<char>(cp) : '?');
        i += length;
    }
    return out;
}

// The result is a view into the caller's text, empty when all of it is white space.
std::string_view TrimWhiteSpace(std::string_view text) {
    auto* s = reinterpret_cast<const uint8_t*>(text.data());
    size_t begin = 0;
    while (begin < text.size()) {
        auto [cp, length] = Next(s + begin, text.size() - begin);
        if (cp == kInvalid || !IsWhiteSpace(cp)) break;
        begin += length;
    }
    size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        size_t start = end - 1;
        while (start > begin && end - start < 4 && (s[start] & 0xC0) == 0x80) --start;
        auto [cp, length] = Next(s + start, end - start);
        // The character found must end exactly at end. In "a", space, 0x80 the step back reaches
        // the space, which takes one byte of the two, so nothing is trimmed.
        if (cp == kInvalid || start + length != end || !IsWhiteSpace(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Folds only A to Z, regardless of locale; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace game
