#include "game/settings/SettingsValue.h"

#include <cmath>

#include "engine/core/Log.h"

namespace game::detail {
namespace {
// A token as it reads in an error message, cut short so a hostile file cannot flood the log.
std::string Describe(const nlohmann::json& token) {
    std::string text = token.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    size_t limit = 64;
    if (text.size() > limit) {
        while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;  // whole characters
        text = text.substr(0, limit) + "...";
    }
    return text;
}
}  // namespace

void LogInformingListeners(size_t count) {
    engine::Log::Info("Ínforming {0} Listeners", count == 0 ? std::string() : std::to_string(count));
}

bool BoolFromToken(const nlohmann::json& token) {
    if (!token.is_boolean()) throw SettingsValueError("expected true or false, found " + Describe(token));
    return token.get<bool>();
}

float FloatFromToken(const nlohmann::json& token) {
    // Integers count too: a hand-edited file may say 1 for full volume.
    if (!token.is_number()) throw SettingsValueError("expected a number, found " + Describe(token));
    double d = token.get<double>();
    // Halfway between the largest float and the next power of two: from there on a double
    // rounds to infinity.
    constexpr double overflow = 0x1.ffffffp127;
    if (!std::isfinite(d) || std::fabs(d) >= overflow)
        throw SettingsValueError("the number " + Describe(token) + " is outside the range of a float");
    return static_cast<float>(d);
}

}  // namespace game::detail
