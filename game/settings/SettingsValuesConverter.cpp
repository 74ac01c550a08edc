/*
 * Converts a settings record to JSON text and back by walking the name and setting pairs of
 * SettingsValues::Values. Text is parsed into an object, and the object is read into a new record;
 * filling an existing record goes through such a new record first. Parsing and conversion failures
 * both reach the caller as SettingsReadError.
 */
#include "game/settings/SettingsValuesConverter.h"

#include "game/settings/JsonText.h"

namespace game {

nlohmann::ordered_json SettingsValuesConverter::Write(const SettingsValues& record) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (auto& [name, value] : record.Values()) object[std::string(name)] = value->AsToken();
    return object;
}

std::unique_ptr<SettingsValues> SettingsValuesConverter::Read(const nlohmann::json& object) {
    if (!object.is_object()) throw SettingsReadError("the settings are not a JSON object");
    auto record = std::make_unique<SettingsValues>();
    for (auto& [name, value] : record->Values()) {
        auto member = object.find(name);
        if (member == object.end()) continue;
        try {
            value->Parse(*member);
        } catch (const SettingsValueError& e) {
            // The name is put in front to show which member failed, as in: MasterVolume: expected
            // a number, found "loud".
            throw SettingsReadError(std::string(name) + ": " + e.what());
        }
    }
    return record;
}

SettingsValues& SettingsValuesConverter::Read(const nlohmann::json& object, SettingsValues& existing) {
    auto checked = Read(object);
    auto from = checked->Values();
    auto into = existing.Values();
    // Without the contains test, a setting absent from the object would be overwritten with the
    // new record's default.
    for (size_t i = 0; i < SettingsValues::Count; ++i)
        if (object.contains(from[i].first)) into[i].second->Parse(from[i].second->AsToken());
    return existing;
}

std::string SettingsValuesConverter::ToText(const SettingsValues& record) { return IndentedText(Write(record)); }

std::unique_ptr<SettingsValues> SettingsValuesConverter::FromText(std::string_view text) {
    nlohmann::json object;
    try {
        object = ParseBoundedJson(text);
    } catch (const std::exception& e) {
        throw SettingsReadError(e.what());
    }
    return Read(object);
}

}  // namespace game
