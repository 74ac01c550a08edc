/*
 * Converts a Profile to indented JSON and back. Reading checks the type and range of each member
 * it uses and turns every parser exception into ProfileFormatError, so callers have one type to
 * catch for bad text. Names without a matching flag travel through UnknownCharacters in both
 * directions.
 */
#include "game/settings/Profile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "game/settings/JsonText.h"

namespace game {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads `b` as far as `a` reaches. The casts
    // matter because tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result points into `object` and lives no longer than it does. Without an exact match the
// first in key order wins: "HIGHSCORE" before "highscore".
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name) {
    if (auto exact = object.find(name); exact != object.end()) return &*exact;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (EqualIgnoringCase(it.key(), name)) return &*it;
    return nullptr;
}

std::optional<CharacterFlag> CharacterFromName(std::string_view name) {
    // A new flag must be added to this list; until then its name is read as an unknown one.
    for (CharacterFlag flag : {CharacterFlag::Zandri, CharacterFlag::EvilZandri})
        if (EqualIgnoringCase(name, CharacterFlagName(flag))) return flag;
    return std::nullopt;
}

}  // namespace

std::string SerializeProfile(const Profile& profile) {
    nlohmann::ordered_json characters = nlohmann::ordered_json::array();
    for (CharacterFlag c : profile.Characters) characters.push_back(std::string(CharacterFlagName(c)));
    for (const std::string& name : profile.UnknownCharacters) characters.push_back(name);
    // The ordered type keeps members in the order of assignment, so Highscore comes first in the
    // file.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["Highscore"] = profile.Highscore;
    object["Characters"] = std::move(characters);
    return IndentedText(object);
}

Profile DeserializeProfile(std::string_view text) {
    nlohmann::json object;
    try {
        object = ParseBoundedJson(text);
    } catch (const std::exception& e) {
        throw ProfileFormatError(e.what());
    }
    if (!object.is_object()) throw ProfileFormatError("the profile is not a JSON object");

    Profile profile;
    if (const auto* highscore = FindMember(object, "Highscore")) {
        // Each stored type is compared in its own range, since a huge unsigned number could turn
        // negative as int64_t. 2147483647 fits, while 2147483648 and 1.0 are refused.
        bool fits = (highscore->is_number_integer() &&
                     (highscore->is_number_unsigned()
                          ? highscore->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                          : highscore->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                highscore->get<int64_t>() <= std::numeric_limits<int32_t>::max()));
        if (!fits) throw ProfileFormatError("the best score is not a 32-bit integer");
        profile.Highscore = static_cast<int32_t>(highscore->get<int64_t>());
    }
    if (const auto* characters = FindMember(object, "Characters")) {
        if (!characters->is_array()) throw ProfileFormatError("the characters are not a list");
        for (const auto& entry : *characters) {
            if (!entry.is_string()) throw ProfileFormatError("a character is not a name");
            const auto& name = entry.get_ref<const std::string&>();
            if (auto flag = CharacterFromName(name))
                profile.Characters.push_back(*flag);
            else
                profile.UnknownCharacters.push_back(name);
        }
    }
    return profile;
}

}  // namespace game
