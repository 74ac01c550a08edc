#include "game/socket/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace game {
namespace {

// Lays out `digits` (significant digits, no trailing zeros) with decimal exponent `exponent`
// (value = d.ddd x 10^exponent) in the general format for `precision` digits.
std::string GeneralLayout(bool negative, std::string_view digits, int exponent, int precision) {
    std::string out;
    if (negative) out.push_back('-');
    if (exponent >= precision || exponent < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits.substr(1));
        }
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        int e = std::abs(exponent);
        if (e < 10) out.push_back('0');
        out.append(std::to_string(e));
    } else if (exponent >= 0) {
        size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out.append(digits);
            out.append(whole - digits.size(), '0');
        } else {
            out.append(digits.substr(0, whole));
            out.push_back('.');
            out.append(digits.substr(whole));
        }
    } else {
        out.append("0.");
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits);
    }
    return out;
}

// The value rounded to `precision` significant digits, in the general format.
std::string General(float value, int precision) {
    char buffer[48];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
    bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    if (digits == "0") exponent = 0;
    return GeneralLayout(negative, digits, exponent, precision);
}

bool ReadsBackAs(const std::string& text, float value) {
    float back = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    return r.ec == std::errc() && back == value && std::signbit(back) == std::signbit(value);
}

}  // namespace

std::string FormatSingle(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    std::string text = General(value, 7);
    if (!ReadsBackAs(text, value)) text = General(value, 9);
    // Negative zero keeps its sign ("-0.0"): it reads back as itself.
    if (text.find_first_of(".E") == std::string::npos) text.append(".0");
    return text;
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
    text_.append(FormatSingle(value));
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
            case '"': text_.append("\\\""); break;
            case '\\': text_.append("\\\\"); break;
            case '\n': text_.append("\\n"); break;
            case '\r': text_.append("\\r"); break;
            case '\t': text_.append("\\t"); break;
            case '\b': text_.append("\\b"); break;
            case '\f': text_.append("\\f"); break;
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
