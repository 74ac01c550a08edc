#include "game/socket/JsonWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
            std::memcpy(o, digits + 1, count - 1);
            o += count - 1;
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        int a = std::abs(exponent);
        if (a < 10) *o++ = '0';
        o = std::to_chars(o, o + 4, a).ptr;
    } else if (exponent >= 0) {
        // The digits before the point, padded with zeros to the point's place, then the rest.
        size_t whole = static_cast<size_t>(exponent) + 1;
        size_t before = std::min(whole, count);
        std::memcpy(o, digits, before);
        o += before;
        if (count > whole) {
            *o++ = '.';
            std::memcpy(o, digits + whole, count - whole);
            o += count - whole;
        } else {
            std::memset(o, '0', whole - count);
            o += whole - count;
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        std::memset(o, '0', static_cast<size_t>(-exponent - 1));
        o += -exponent - 1;
        std::memcpy(o, digits, count);
        o += count;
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

// 10^q for every exponent the float rule asks for (a float's decimal exponents run from -45 to
// 38, scaled by up to 9 digits either way), each the nearest double; made once when the program
// loads, so a look-up is a plain read.
constexpr int PowerRange = 64;
const std::array<double, 2 * PowerRange + 1> PowersOfTen = [] {
    std::array<double, 2 * PowerRange + 1> t{};
    for (int i = 0; i <= 2 * PowerRange; ++i) {
        std::string text = "1e" + std::to_string(i - PowerRange);
        t[static_cast<size_t>(i)] = std::strtod(text.c_str(), nullptr);
    }
    return t;
}();

double PowerOfTen(int q) { return PowersOfTen[static_cast<size_t>(q + PowerRange)]; }

// The magnitude rounded to `precision` significant digits, as digits n (10^(precision-1) <= n <
// 10^precision) and the exponent of the first; `exponent` comes in as the value's decimal
// exponent, or one above it where the value lies a hair below a power of ten. The double
// arithmetic errs by far less than the margin kept from a half (its error is about 1e-16 of the
// value, the margin 1e-4 of a unit in the last digit); a case that close to a tie answers false.
bool RoundTo(float magnitude, int precision, int& exponent, uint32_t& n) {
    const uint64_t low = precision == 7 ? 1'000'000 : 100'000'000;
    const uint64_t high = low * 10;
    for (int e = exponent; e >= exponent - 1; --e) {
        double scaled = static_cast<double>(magnitude) * PowerOfTen(precision - 1 - e);
        if (!(scaled < 1e10)) return false;
        uint64_t digits = static_cast<uint64_t>(scaled);  // positive: truncation is the floor
        // The first digit's place is the value's own, before any rounding.
        if (digits < low) continue;
        if (digits >= high) return false;
        double fraction = scaled - static_cast<double>(digits);
        if (fraction > 0.5 - 1e-4 && fraction < 0.5 + 1e-4) return false;
        int at = e;
        if (fraction > 0.5 && ++digits == high) {
            digits = low;  // rounding carried into a new digit
            ++at;
        }
        n = static_cast<uint32_t>(digits);
        exponent = at;
        return true;
    }
    return false;
}

// The significant digits n (no leading zeros) as text without trailing zeros.
Decimal FromDigits(bool negative, uint32_t n, int exponent) {
    Decimal d;
    d.negative = negative;
    d.exponent = exponent;
    d.count = static_cast<size_t>(std::to_chars(d.digits, d.digits + sizeof d.digits, n).ptr - d.digits);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// Whether 7 digits read back, settled from the value without formatting and parsing: they do
// when their value lies inside the interval of reals that round to the float (half a gap each
// side; a quarter below a power of two, where the gap below is half as wide). 1 yes, 0 no, -1
// too close to an end of the interval to say (an end belongs to the float only when its
// mantissa is even).
int SevenDigitsReadBack(float magnitude, uint32_t n7, int exponent) {
    uint32_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const uint32_t biased = bits >> 23, mantissa = bits & 0x7FFFFF;
    // One unit in the last place: 2^(biased - 150), the subnormals' 2^-149 for biased 0.
    const uint32_t powerBits = std::max<uint32_t>(biased, 1) << 23;
    float power;
    std::memcpy(&power, &powerBits, sizeof power);
    const double ulp = static_cast<double>(power) * 0x1p-23;
    const double above = ulp / 2, below = mantissa == 0 && biased > 1 ? ulp / 4 : ulp / 2;
    const double v = magnitude;
    const double off = static_cast<double>(n7) * PowerOfTen(exponent - 6) - v;
    const double margin = 1e-12 * v;
    if (off > -below + margin && off < above - margin) return 1;
    if (off < -below - margin || off > above + margin) return 0;
    return -1;
}

// The finite value's text into `out` (at least 32 bytes); returns the length.
//
// The rule's two roundings and its read-back are worked out from the value itself in long
// double arithmetic, so nothing is formatted twice or parsed; only a case that arithmetic cannot
// settle for sure (a value next to a rounding tie or next to an end of its float's interval)
// runs the rule as written.
size_t FormatFinite(float value, char* out) {
    size_t size = 0;
    const bool negative = std::signbit(value);
    const float magnitude = std::fabs(value);
    bool settled = false;
    if (magnitude == 0) {
        size = static_cast<size_t>(WriteGeneral(negative, "0", 1, 0, 7, out) - out);
        settled = true;
    } else {
        uint32_t bits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        const uint32_t biased = bits >> 23;
        const int binary =
            biased ? static_cast<int>(biased) - 127 : static_cast<int>(std::bit_width(bits & 0x7FFFFF)) - 1 - 149;
        // floor(binary * log10(2)) is the decimal exponent or one below it.
        int exponent = (binary * 78913) >> 18;
        if (static_cast<double>(magnitude) >= PowerOfTen(exponent + 1)) ++exponent;
        int at7 = exponent;
        uint32_t n7 = 0;
        if (RoundTo(magnitude, 7, at7, n7)) {
            int reads = SevenDigitsReadBack(magnitude, n7, at7);
            int at9 = exponent;
            uint32_t n9 = 0;
            if (reads == 1) {
                Decimal d = FromDigits(negative, n7, at7);
                size = static_cast<size_t>(WriteGeneral(negative, d.digits, d.count, d.exponent, 7, out) - out);
                settled = true;
            } else if (reads == 0 && RoundTo(magnitude, 9, at9, n9)) {
                Decimal d = FromDigits(negative, n9, at9);
                size = static_cast<size_t>(WriteGeneral(negative, d.digits, d.count, d.exponent, 9, out) - out);
                settled = true;
            }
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

void JsonWriter::Grow(size_t bytes) { text_.resize(std::max(2 * text_.size(), size_ + bytes + 256)); }

void JsonWriter::BeforeValue() {
    if (afterName_) {
        afterName_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        if (hasValue_.back()) Put(',');
        hasValue_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    Put('{');
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    Put('}');
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    Put('[');
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    Put(']');
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Name(std::string_view name) {
    BeforeValue();
    Quoted(name);
    Put(':');
    afterName_ = true;
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
    BeforeValue();
    char* o = Room(24);
    Done(std::to_chars(o, o + 24, value).ptr);
    return *this;
}

JsonWriter& JsonWriter::Single(float value) {
    if (!std::isfinite(value)) return String(FormatSingle(value));
    BeforeValue();
    char* o = Room(32);
    Done(o + FormatFinite(value, o));
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    Quoted(value);
    return *this;
}

JsonWriter& JsonWriter::PlainString(std::string_view value) {
    BeforeValue();
    char* o = Room(value.size() + 2);
    *o++ = '"';
    std::memcpy(o, value.data(), value.size());
    o += value.size();
    *o++ = '"';
    Done(o);
    return *this;
}

void JsonWriter::Quoted(std::string_view value) {
    static const char* hex = "0123456789abcdef";
    // Names and most texts need no escapes: their plain stretch goes in whole, quotes and all.
    static constexpr auto escaped = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = true;
        t['"'] = t['\\'] = true;
        return t;
    }();
    size_t plain = 0;
    while (plain < value.size() && !escaped[static_cast<unsigned char>(value[plain])]) ++plain;
    if (plain == value.size()) {
        char* o = Room(plain + 2);
        *o++ = '"';
        std::memcpy(o, value.data(), plain);
        o[plain] = '"';
        Done(o + plain + 1);
        return;
    }
    Put('"');
    Put(value.substr(0, plain));
    value.remove_prefix(plain);
    for (unsigned char c : value) {
        switch (c) {
            case '"':
                Put("\\\"");
                break;
            case '\\':
                Put("\\\\");
                break;
            case '\n':
                Put("\\n");
                break;
            case '\r':
                Put("\\r");
                break;
            case '\t':
                Put("\\t");
                break;
            case '\b':
                Put("\\b");
                break;
            case '\f':
                Put("\\f");
                break;
            default:
                if (c < 0x20) {
                    Put("\\u00");
                    Put(hex[c >> 4]);
                    Put(hex[c & 0xF]);
                } else {
                    Put(static_cast<char>(c));
                }
        }
    }
    Put('"');
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    Put("null");
    return *this;
}

}  // namespace game
