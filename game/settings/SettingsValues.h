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

    SettingsValue<float>& MasterVolume() override { return _MasterVolume; }
    SettingsValue<float>& MusicVolume() override { return _MusicVolume; }
    SettingsValue<float>& SoundVolume() override { return _SoundVolume; }
    SettingsValue<bool>& TutorialEnabled() override { return _TutorialEnabled; }
    SettingsValue<bool>& SocketEnabled() override { return _SocketEnabled; }
    SettingsValue<bool>& HighlightEnabled() override { return _HighlightEnabled; }
    SettingsValue<bool>& DroplineEnabled() override { return _DroplineEnabled; }
    SettingsValue<bool>& MouseControlEnabled() override { return _MouseControlEnabled; }
    SettingsValue<bool>& MouseControlIsDrag() override { return _MouseControlIsDrag; }
    SettingsValue<bool>& HorizontalDropVelocityEnabled() override { return _HorizontalDropVelocityEnabled; }

private:
    template <auto Member>
    static ISettingsValue<>& Get(SettingsValues& record) {
        return record.*Member;
    }

    SettingsValue<float> _MasterVolume{0.5f};
    SettingsValue<float> _MusicVolume{1.0f};
    SettingsValue<float> _SoundVolume{1.0f};
    SettingsValue<bool> _TutorialEnabled{true};
    SettingsValue<bool> _SocketEnabled{false};
    SettingsValue<bool> _HighlightEnabled{true};
    SettingsValue<bool> _DroplineEnabled{true};
    SettingsValue<bool> _MouseControlEnabled{false};
    SettingsValue<bool> _MouseControlIsDrag{false};
    SettingsValue<bool> _HorizontalDropVelocityEnabled{false};
};

}  // namespace game
