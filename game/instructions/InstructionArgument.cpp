/*
 * Converts instruction arguments to the floats and seeds that instructions need. ToSingle writes a
 * JSON number out as text and hands it to ParseSingle, which also reads string arguments, so 5 and
 * "5" give the same float. ToSeed stays in integer arithmetic, because a float or double would
 * lose digits of a 64-bit seed.
 */
#include "game/instructions/InstructionArgument.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace game {

InstructionArgument InstructionArgument::Single(float value) {
    // Widening a float to double is exact, so ToSingle gets the same number back when it narrows
    // it.
    InstructionArgument a(JsonValue(static_cast<double>(value)));
    a.single_ = true;
    return a;
}

float NarrowToSingle(double value) {
    // Without this line NaN would fail both comparisons below and come out as infinity.
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    double magnitude = std::fabs(value);
    if (magnitude <= FLT_MAX) return static_cast<float>(value);
    // Round to nearest: everything below FLT_MAX plus half its spacing still rounds to FLT_MAX.
    const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    // 3.4028235e38 lies just above FLT_MAX but under the limit, so it becomes FLT_MAX; 1e39
    // becomes infinity. The limit itself also goes to infinity.
    float result = magnitude < limit ? FLT_MAX : std::numeric_limits<float>::infinity();
    return value < 0 ? -result : result;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<float> ParseSingle(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // The sign is taken off by hand because from_chars accepts no leading plus; it is put back at
    // the end, so "-0" gives negative zero.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // A second sign ("+-1") is not a number.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    float value = 0;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Trailing characters are refused here too: "1e39x" is no number, while "1e39" is
        // infinity.
        if (end != last) return std::nullopt;
        // A number beyond the float range: huge magnitudes become infinity, tiny ones zero.
        double wide = 0;
        if (std::from_chars(first, last, wide, std::chars_format::general).ec == std::errc()) {
            value = NarrowToSingle(wide);
        } else {
            // Too extreme even for a double, so the exponent's sign decides: "1e400" becomes
            // infinity and "1e-400" zero.
            std::string_view digits(first, text.size());
            size_t e = digits.find_first_of("eE");
            bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
            value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
        }
    } else if (ec != std::errc() || end != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<float> InstructionArgument::ToSingle() const {
    if (single_) return static_cast<float>(value_.get<double>());
    // Room for the longest output below: 20 characters for a 64-bit integer, 24 for a double. The
    // to_chars results therefore need no error check.
    char buffer[64];
    switch (value_.type()) {
        case JsonValue::value_t::number_integer: {
            auto r = std::to_chars(buffer, buffer + sizeof buffer, value_.get<int64_t>());
            return ParseSingle(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
        }
        case JsonValue::value_t::number_unsigned: {
            auto r = std::to_chars(buffer, buffer + sizeof buffer, value_.get<uint64_t>());
            return ParseSingle(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
        }
        case JsonValue::value_t::number_float: {
            // The shortest text that reads back as the same double, as a double's text form is.
            auto r = std::to_chars(buffer, buffer + sizeof buffer, value_.get<double>());
            return ParseSingle(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
        }
        case JsonValue::value_t::string:
            return ParseSingle(value_.get_ref<const std::string&>());
        default:
            return std::nullopt;
    }
}

std::optional<uint64_t> InstructionArgument::ToSeed() const {
    // Floating-point values fall to the default, so 5.0 is no seed although ToSingle reads it.
    switch (value_.type()) {
        case JsonValue::value_t::number_unsigned:
            return value_.get<uint64_t>();
        // The JSON library's parser stores non-negative integers as unsigned, but a value built
        // from a signed C++ integer arrives here even when positive.
        case JsonValue::value_t::number_integer: {
            int64_t v = value_.get<int64_t>();
            if (v < 0) return std::nullopt;
            return static_cast<uint64_t>(v);
        }
        case JsonValue::value_t::string: {
            const auto& text = value_.get_ref<const std::string&>();
            // Refuses signs, spaces, points and exponents, so "+5" and "1e3" give none.
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
            uint64_t v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // Overflow ends here: "18446744073709551615" is accepted, one more is out of range.
            if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
            return v;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace game
