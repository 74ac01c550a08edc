#include "game/settings/SettingsValue.h"

#include <cfloat>
#include <cmath>

#include "engine/core/Log.h"

namespace game::detail {

void LogInformingListeners(size_t count) {
    engine::Log::Info("Ínforming {0} Listeners", count == 0 ? std::string() : std::to_string(count));
}

bool BoolFromToken(const nlohmann::json& token) {
    if (!token.is_boolean()) throw SettingsValueError("expected true or false, found " + token.dump());
    return token.get<bool>();
}

float FloatFromToken(const nlohmann::json& token) {
    // Integers count too: a hand-edited file may say 1 for full volume.
    if (!token.is_number()) throw SettingsValueError("expected a number, found " + token.dump());
    double d = token.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        throw SettingsValueError("the number " + token.dump() + " is outside the range of a float");
    return static_cast<float>(d);
}

}  // namespace game::detail
