/*
 * Writes JSON values as indented text and parses JSON text within fixed limits. IndentedText
 * passes one string down the recursive AppendIndented, which appends to it in place and sends
 * floating-point numbers through FloatText. ParseBoundedJson checks the size before parsing and
 * the depth during it. The functions share no state.
 */
#include "game/settings/JsonText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace game {

std::string FloatText(float value) {
    if (!std::isfinite(value)) return "0.0";
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that identifies the float: 0.1f
    // becomes 0.1, not 0.100000001.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // JSON readers (ours included) read the number as a double and round that to a float. For
    // the rare shortest text that lies next to a midpoint between two floats that double
    // rounding lands on the neighbour; nine significant digits always stay clear of it.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != value) {
        auto [end9, ec9] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
        text.assign(buffer, ec9 == std::errc() ? end9 : buffer);
    }
    // A float of 5 is still "5" here, which a parser would read back as an integer, so it becomes
    // "5.0".
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

namespace {

void AppendIndented(std::string& out, const nlohmann::ordered_json& value, int depth) {
    auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
    };
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (auto& [name, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                // Dumping the name as a JSON string adds the quotes and escapes quotes and
                // backslashes inside it.
                out += nlohmann::ordered_json(name).dump();
                out += ": ";
                AppendIndented(out, member, depth + 1);
            }
            newline(depth);
            out += '}';
            return;
        }
        case nlohmann::ordered_json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (auto& entry : value) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                AppendIndented(out, entry, depth + 1);
            }
            newline(depth);
            out += ']';
            return;
        }
        case nlohmann::ordered_json::value_t::number_float: {
            double d = value.get<double>();
            // Converting a double outside the float range is undefined, so 1e300, for example, is
            // passed on as NAN and comes out as 0.0. A NaN fails the comparison too and ends the
            // same way.
            out += FloatText(std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : NAN);
            return;
        }
        default:
            out += value.dump();
            return;
    }
}

}  // namespace

std::string IndentedText(const nlohmann::ordered_json& value) {
    std::string out;
    AppendIndented(out, value, 0);
    return out;
}

nlohmann::json ParseBoundedJson(std::string_view text) {
    if (text.size() > MaximumJsonTextSize)
        throw std::length_error("the text is longer than " + std::to_string(MaximumJsonTextSize) + " bytes");
    nlohmann::json::parser_callback_t limitDepth = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // Throwing stops the parse at once; returning false would only discard the value and let
        // the parser read on.
        if (depth > MaximumJsonDepth)
            throw std::length_error("the text is nested deeper than " + std::to_string(MaximumJsonDepth) + " levels");
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), limitDepth);
}

bool IsBlankJsonText(std::string_view text) {
    // An empty text also counts as blank.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace game
