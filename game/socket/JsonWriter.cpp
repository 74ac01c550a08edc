#include "game/socket/JsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace game {
namespace {

// Writes a decimal value, its significant digits (no trailing zeros, or the one digit "0") and
// the decimal exponent of the first, in the general format of `precision` digits into `out`;
// returns the end.
char* WriteGeneral(bool negative, const char* digits, size_t count, int exponent, int precision, char* o) {
    if (negative) *o++ = '-';
    if (exponent >= precision || exponent < -4) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (size_t i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        int a = std::abs(exponent);
        if (a < 10) *o++ = '0';
        o = std::to_chars(o, o + 4, a).ptr;
    } else if (exponent >= 0) {
        size_t whole = static_cast<size_t>(exponent) + 1;
        for (size_t i = 0; i < std::max(whole, count); ++i) {
            if (i == whole) *o++ = '.';
            *o++ = i < count ? digits[i] : '0';
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
        for (size_t i = 0; i < count; ++i) *o++ = digits[i];
    }
    return o;
}

// The digits and exponent of to_chars' scientific text ("-d.ddde+xx"), trailing zeros dropped.
struct Decimal {
    bool negative = false;
    char digits[20];
    size_t count = 0;
    int exponent = 0;
};

Decimal ParseScientific(const char* p, const char* end) {
    Decimal d;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    while (*p != 'e') {
        if (*p != '.') d.digits[d.count++] = *p;
        ++p;
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, d.exponent);
    if (d.count == 1 && d.digits[0] == '0') d.exponent = 0;
    return d;
}

// Writes the value rounded to `precision` significant digits in the general format into `out`
// (at least 32 bytes); returns the length.
size_t General(float value, int precision, char* out) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    Decimal d = ParseScientific(buffer, r.ptr);
    return static_cast<size_t>(WriteGeneral(d.negative, d.digits, d.count, d.exponent, precision, out) - out);
}

bool ReadsBackAs(const char* text, size_t size, float value) {
    float back = 0;
    auto r = std::from_chars(text, text + size, back);
    return r.ec == std::errc() && back == value && std::signbit(back) == std::signbit(value);
}

// The rule as written: 7 digits, read back, else 9.
size_t FormatByRoundTrip(float value, char* out) {
    size_t size = General(value, 7, out);
    if (!ReadsBackAs(out, size, value)) size = General(value, 9, out);
    return size;
}

// 10^q for the exponents a float's digits can have, each the nearest long double.
long double PowerOfTen(int q) {
    static const std::array<long double, 120> table = [] {
        std::array<long double, 120> t{};
        for (int i = 0; i < 120; ++i) {
            std::string text = "1e" + std::to_string(i - 70);
            t[static_cast<size_t>(i)] = std::strtold(text.c_str(), nullptr);
        }
        return t;
    }();
    return table[static_cast<size_t>(q + 70)];
}

// The magnitude rounded to `precision` significant digits, as digits n (10^(precision-1) <= n <
// 10^precision) and the exponent of the first; `exponent` comes in as the exponent of the
// shortest digits, which is the value's own or one above it. The long double arithmetic errs by
// far less than the margin kept from a half; a case that close to a tie answers false.
bool RoundTo(float magnitude, int precision, int& exponent, uint32_t& n) {
    const uint64_t low = precision == 7 ? 1'000'000 : 100'000'000;
    const uint64_t high = low * 10;
    for (int e = exponent; e >= exponent - 1; --e) {
        long double scaled = static_cast<long double>(magnitude) * PowerOfTen(precision - 1 - e);
        if (!(scaled < 1e10L)) return false;
        uint64_t digits = static_cast<uint64_t>(scaled);  // positive: truncation is the floor
        // The first digit's place is the value's own, before any rounding.
        if (digits < low) continue;
        if (digits >= high) return false;
        long double fraction = scaled - static_cast<long double>(digits);
        if (fraction > 0.5L - 1e-4L && fraction < 0.5L + 1e-4L) return false;
        int at = e;
        if (fraction > 0.5L && ++digits == high) {
            digits = low;  // rounding carried into a new digit
            ++at;
        }
        n = static_cast<uint32_t>(digits);
        exponent = at;
        return true;
    }
    return false;
}

// Significant digits n of `precision` places as text without trailing zeros.
Decimal FromDigits(bool negative, uint32_t n, int precision, int exponent) {
    Decimal d;
    d.negative = negative;
    d.exponent = exponent;
    for (int i = precision - 1; i >= 0; --i) {
        d.digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    d.count = static_cast<size_t>(precision);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// The finite value's text into `out` (at least 32 bytes); returns the length.
//
// The shortest digits that read back (to_chars' own, the fastest it writes) tell which rule
// applies without formatting twice: with 8 or 9 of them no 7 digits read back, so the text is
// the value rounded to 9 places; with 7 or fewer, 7-digit rounding reads back when it gives
// those same digits. Rounding is worked out from the value itself. Only a case that this cannot
// settle for sure (a value next to a tie, 7-digit rounding other than the shortest digits) runs
// the rule as written.
size_t FormatFinite(float value, char* out) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const Decimal shortest = ParseScientific(buffer, r.ptr);
    size_t size = 0;
    bool settled = false;
    if (value == 0) {
        size = static_cast<size_t>(WriteGeneral(shortest.negative, "0", 1, 0, 7, out) - out);
        settled = true;
    } else {
        const int precision = shortest.count <= 7 ? 7 : 9;
        int exponent = shortest.exponent;
        uint32_t n = 0;
        if (RoundTo(std::fabs(value), precision, exponent, n)) {
            Decimal rounded = FromDigits(shortest.negative, n, precision, exponent);
            settled = precision == 9 || (rounded.exponent == shortest.exponent && rounded.count == shortest.count &&
                                         std::equal(rounded.digits, rounded.digits + rounded.count, shortest.digits));
            if (settled)
                size = static_cast<size_t>(
                    WriteGeneral(rounded.negative, rounded.digits, rounded.count, rounded.exponent, precision, out) -
                    out);
        }
    }
    if (!settled) size = FormatByRoundTrip(value, out);
    // Negative zero keeps its sign ("-0.0"): it reads back as itself.
    if (std::find_if(out, out + size, [](char c) { return c == '.' || c == 'E'; }) == out + size) {
        out[size++] = '.';
        out[size++] = '0';
    }
    return size;
}

}  // namespace

std::string FormatSingle(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    return std::string(buffer, FormatFinite(value, buffer));
}

void JsonWriter::BeforeValue() {
    if (afterName_) {
        afterName_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        if (hasValue_.back()) text_.push_back(',');
        hasValue_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    text_.push_back('{');
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    text_.push_back('}');
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    text_.push_back('[');
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    text_.push_back(']');
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Name(std::string_view name) {
    BeforeValue();
    Quoted(name);
    text_.push_back(':');
    afterName_ = true;
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
    BeforeValue();
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::Single(float value) {
    if (!std::isfinite(value)) return String(FormatSingle(value));
    BeforeValue();
    char buffer[32];
    text_.append(buffer, FormatFinite(value, buffer));
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    Quoted(value);
    return *this;
}

void JsonWriter::Quoted(std::string_view value) {
    static const char* hex = "0123456789abcdef";
    text_.push_back('"');
    // Names and most texts need no escapes: their plain stretches go in whole.
    size_t plain = 0;
    while (plain < value.size()) {
        unsigned char c = static_cast<unsigned char>(value[plain]);
        if (c < 0x20 || c == '"' || c == '\\') break;
        ++plain;
    }
    text_.append(value.data(), plain);
    value.remove_prefix(plain);
    for (unsigned char c : value) {
        switch (c) {
            case '"':
                text_.append("\\\"");
                break;
            case '\\':
                text_.append("\\\\");
                break;
            case '\n':
                text_.append("\\n");
                break;
            case '\r':
                text_.append("\\r");
                break;
            case '\t':
                text_.append("\\t");
                break;
            case '\b':
                text_.append("\\b");
                break;
            case '\f':
                text_.append("\\f");
                break;
            default:
                if (c < 0x20) {
                    text_.append("\\u00");
                    text_.push_back(hex[c >> 4]);
                    text_.push_back(hex[c & 0xF]);
                } else {
                    text_.push_back(static_cast<char>(c));
                }
        }
    }
    text_.push_back('"');
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    text_.append("null");
    return *this;
}

}  // namespace game
