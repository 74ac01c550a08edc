/*
 * Lists the ten settings once as pairs of a name and an accessor, so that work on the whole record
 * can loop instead of naming each member. Values binds that table to one record, and Persist and
 * Drop walk the result.
 */
#include "game/settings/SettingsValues.h"

namespace game {

std::span<const SettingsValues::Property, SettingsValues::Count> SettingsValues::Properties() {
    // A new setting needs a row here and a higher Count; a missing row would leave a null Get that
    // Values then calls.
    static constexpr std::array<Property, Count> properties{{
        {"MasterVolume", &Get<&SettingsValues::masterVolume_>},
        {"MusicVolume", &Get<&SettingsValues::musicVolume_>},
        {"SoundVolume", &Get<&SettingsValues::soundVolume_>},
        {"TutorialEnabled", &Get<&SettingsValues::tutorialEnabled_>},
        {"SocketEnabled", &Get<&SettingsValues::socketEnabled_>},
        {"HighlightEnabled", &Get<&SettingsValues::highlightEnabled_>},
        {"DroplineEnabled", &Get<&SettingsValues::droplineEnabled_>},
        {"MouseControlEnabled", &Get<&SettingsValues::mouseControlEnabled_>},
        {"MouseControlIsDrag", &Get<&SettingsValues::mouseControlIsDrag_>},
        {"HorizontalDropVelocityEnabled", &Get<&SettingsValues::horizontalDropVelocityEnabled_>},
    }};
    return properties;
}

std::array<SettingsValues::Entry, SettingsValues::Count> SettingsValues::Values() {
    std::array<Entry, Count> values;
    auto properties = Properties();
    // The pointers lead into this record's own members, so they are valid only while it lives.
    for (size_t i = 0; i < Count; ++i) values[i] = {properties[i].Name, &properties[i].Get(*this)};
    return values;
}

std::array<SettingsValues::ConstEntry, SettingsValues::Count> SettingsValues::Values() const {
    std::array<ConstEntry, Count> values;
    // The cast only reuses the loop above: nothing is modified, and callers receive pointers to
    // const.
    auto entries = const_cast<SettingsValues*>(this)->Values();
    for (size_t i = 0; i < Count; ++i) values[i] = {entries[i].first, entries[i].second};
    return values;
}

void SettingsValues::Persist() {
    // Settings are saved one by one, so a MasterVolume save handler can run while MusicVolume
    // still has an unsaved change.
    for (auto& [name, value] : Values()) value->Persist();
}

void SettingsValues::Drop() {
    for (auto& [name, value] : Values()) value->Drop();
}

}  // namespace game
