#pragma once
// The JSON form of the settings record: one object with a member per setting, named after the
// property, holding the saved value. Reading matches member names exactly (letter case
// included), leaves missing members at their defaults and ignores all others.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/settings/SettingsValues.h"

namespace game {

// A settings text or object that cannot become a record. The message says why.
class SettingsReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsValuesConverter {
public:
    // The record's saved values as an object, members in property order.
    static nlohmann::ordered_json Write(const SettingsValues& record);

    // A new record with defaults, filled from `object`. Throws SettingsReadError when it is not
    // an object or a member does not convert.
    static std::unique_ptr<SettingsValues> Read(const nlohmann::json& object);
    // Fills an existing record. All members are checked before any is applied, so a failure
    // leaves the record as it was.
    static SettingsValues& Read(const nlohmann::json& object, SettingsValues& existing);

    // The settings file's text: the object of Write, indented (see IndentedText).
    static std::string ToText(const SettingsValues& record);
    // A new record from the settings file's text. Throws SettingsReadError.
    static std::unique_ptr<SettingsValues> FromText(std::string_view text);
};

}  // namespace game
