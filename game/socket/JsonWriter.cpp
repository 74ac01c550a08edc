#include "game/socket/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace game {
namespace {

// Writes the value rounded to `precision` significant digits in the general format into `out`
// (at least 32 bytes); returns the length.
size_t General(float value, int precision, char* out) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    const char* p = buffer;
    const char* end = r.ptr;
    char* o = out;
    if (*p == '-') *o++ = *p++;
    // Significant digits without the point, then the decimal exponent.
    char digits[16];
    size_t count = 0;
    const char* e = p;
    while (*e != 'e') {
        if (*e != '.') digits[count++] = *e;
        ++e;
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (count == 1 && digits[0] == '0') exponent = 0;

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
    return static_cast<size_t>(o - out);
}

bool ReadsBackAs(const char* text, size_t size, float value) {
    float back = 0;
    auto r = std::from_chars(text, text + size, back);
    return r.ec == std::errc() && back == value && std::signbit(back) == std::signbit(value);
}

// The finite value's text into `out` (at least 32 bytes); returns the length.
size_t FormatFinite(float value, char* out) {
    size_t size = General(value, 7, out);
    if (!ReadsBackAs(out, size, value)) size = General(value, 9, out);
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
