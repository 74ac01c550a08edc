#pragma once
// The player's ten settings. Other components reach them through the read-only view
// ISettingsValues (SettingsController::Instance->Settings()); the controller owns the record.
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "game/settings/SettingsValue.h"

namespace game {

class ISettingsValues {
public:
    virtual ~ISettingsValues() = default;
    virtual ISettingsValue<float>& MasterVolume() = 0;
    virtual ISettingsValue<float>& MusicVolume() = 0;
    virtual ISettingsValue<float>& SoundVolume() = 0;
    virtual ISettingsValue<bool>& TutorialEnabled() = 0;
    virtual ISettingsValue<bool>& SocketEnabled() = 0;
    virtual ISettingsValue<bool>& HighlightEnabled() = 0;
    virtual ISettingsValue<bool>& DroplineEnabled() = 0;
    virtual ISettingsValue<bool>& MouseControlEnabled() = 0;
    virtual ISettingsValue<bool>& MouseControlIsDrag() = 0;
    virtual ISettingsValue<bool>& HorizontalDropVelocityEnabled() = 0;
};

class SettingsValues final : public ISettingsValues {
public:
    static constexpr size_t Count = 10;

    // One settings property: its name (also the member name in the settings file) and how
    // to reach it on a record.
    struct Property {
        std::string_view Name;
        ISettingsValue<>& (*Get)(SettingsValues&);
    };
    using Entry = std::pair<std::string_view, ISettingsValue<>*>;
    using ConstEntry = std::pair<std::string_view, const ISettingsValue<>*>;

    SettingsValues() = default;
    SettingsValues(const SettingsValues&) = delete;
    SettingsValues& operator=(const SettingsValues&) = delete;

    // The settings properties in declaration order, which is the order of the file.
    static std::span<const Property, Count> Properties();
    // (name, setting of this record) for every property, in the same order.
    std::array<Entry, Count> Values();
    std::array<ConstEntry, Count> Values() const;

    void Persist();
    void Drop();

    SettingsValue<float>& MasterVolume() override { return masterVolume_; }
    SettingsValue<float>& MusicVolume() override { return musicVolume_; }
    SettingsValue<float>& SoundVolume() override { return soundVolume_; }
    SettingsValue<bool>& TutorialEnabled() override { return tutorialEnabled_; }
    SettingsValue<bool>& SocketEnabled() override { return socketEnabled_; }
    SettingsValue<bool>& HighlightEnabled() override { return highlightEnabled_; }
    SettingsValue<bool>& DroplineEnabled() override { return droplineEnabled_; }
    SettingsValue<bool>& MouseControlEnabled() override { return mouseControlEnabled_; }
    SettingsValue<bool>& MouseControlIsDrag() override { return mouseControlIsDrag_; }
    SettingsValue<bool>& HorizontalDropVelocityEnabled() override { return horizontalDropVelocityEnabled_; }

private:
    template <auto Member>
    static ISettingsValue<>& Get(SettingsValues& record) {
        return record.*Member;
    }

    // The design's backing fields, `_MasterVolume` ... `_HorizontalDropVelocityEnabled`.
    SettingsValue<float> masterVolume_{0.5f};
    SettingsValue<float> musicVolume_{1.0f};
    SettingsValue<float> soundVolume_{1.0f};
    SettingsValue<bool> tutorialEnabled_{true};
    SettingsValue<bool> socketEnabled_{false};
    SettingsValue<bool> highlightEnabled_{true};
    SettingsValue<bool> droplineEnabled_{true};
    SettingsValue<bool> mouseControlEnabled_{false};
    SettingsValue<bool> mouseControlIsDrag_{false};
    SettingsValue<bool> horizontalDropVelocityEnabled_{false};
};

}  // namespace game
