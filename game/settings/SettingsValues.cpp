/*
 * Lets code handle the settings in one loop whatever their value type. A static table pairs each
 * name with a function that picks that setting out of a given record; Values applies the table to
 * one record, and Persist and Drop walk the result. A setting left out of the table would be
 * skipped by both.
 */
#include "game/settings/SettingsValues.h"

namespace game {

std::span<const SettingsValues::Property, SettingsValues::Count> SettingsValues::Properties() {
    // Count must match the number of rows: a missing row would leave a null Get, which Values
    // would call.
    static constexpr std::array<Property, Count> properties{{
        {"MasterVolume", &Get<&SettingsValues::_MasterVolume>},
        {"MusicVolume", &Get<&SettingsValues::_MusicVolume>},
        {"SoundVolume", &Get<&SettingsValues::_SoundVolume>},
        {"TutorialEnabled", &Get<&SettingsValues::_TutorialEnabled>},
        {"SocketEnabled", &Get<&SettingsValues::_SocketEnabled>},
        {"HighlightEnabled", &Get<&SettingsValues::_HighlightEnabled>},
        {"DroplineEnabled", &Get<&SettingsValues::_DroplineEnabled>},
        {"MouseControlEnabled", &Get<&SettingsValues::_MouseControlEnabled>},
        {"MouseControlIsDrag", &Get<&SettingsValues::_MouseControlIsDrag>},
        {"HorizontalDropVelocityEnabled", &Get<&SettingsValues::_HorizontalDropVelocityEnabled>},
    }};
    return properties;
}

std::array<SettingsValues::Entry, SettingsValues::Count> SettingsValues::Values() {
    std::array<Entry, Count> values;
    auto properties = Properties();
    for (size_t i = 0; i < Count; ++i) values[i] = {properties[i].Name, &properties[i].Get(*this)};
    return values;
}

std::array<SettingsValues::ConstEntry, SettingsValues::Count> SettingsValues::Values() const {
    std::array<ConstEntry, Count> values;
    // The cast only reuses the non-const lookup; callers still receive pointers to const.
    auto entries = const_cast<SettingsValues*>(this)->Values();
    for (size_t i = 0; i < Count; ++i) values[i] = {entries[i].first, entries[i].second};
    return values;
}

void SettingsValues::Persist() {
    for (auto& [name, value] : Values()) value->Persist();
}

void SettingsValues::Drop() {
    for (auto& [name, value] : Values()) value->Drop();
}

}  // namespace game
