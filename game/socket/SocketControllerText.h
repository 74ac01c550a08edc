/*
 * The branch is picked at compile time from the type, so bool and char never reach the number
 * conversions; text that cannot be read throws std::invalid_argument.
 */
#pragma once
// Text forms of primitives for SocketController's Broadcast and primitive callbacks.
#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>

namespace game {

template <class T>
std::string SocketController::ToText(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else {
        char buffer[64];
        auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
        // to_chars writes no terminating zero, so r.ptr marks where the text ends.
        return std::string(buffer, r.ptr);
    }
}

template <class T>
T SocketController::FromText(const std::string& text) {
    if constexpr (std::is_same_v<T, bool>) {
        if (text == "true" || text == "True") return true;
        if (text == "false" || text == "False") return false;
        throw std::invalid_argument("not a boolean: " + text);
    } else if constexpr (std::is_same_v<T, char>) {
        if (text.size() != 1) throw std::invalid_argument("not one character: " + text);
        return text[0];
    } else {
        T value{};
        auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that does not fit: "12ab" yields 12 with r.ptr
        // two short of the end and is refused, as are empty text and out-of-range values.
        if (r.ec != std::errc{} || r.ptr != text.data() + text.size())
            throw std::invalid_argument("not a number: " + text);
        return value;
    }
}

}  // namespace game
