#pragma once
// One setting: a saved value and, beside it, at most one unsaved change. Readers see the
// unsaved change at once; `Persist` makes it the saved value and `Drop` throws it away.
// Two notifications let consumers pick their moment: OnModify whenever the visible value may
// have changed (live preview), OnSave when a change has been saved; SettingsEvent names the two
// kinds.
#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "game/settings/SettingsEvent.h"

namespace game {

// A settings token that cannot be converted to the setting's type.
class SettingsValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T = void>
class ISettingsValue;

// A setting whatever its type: what the record and the file converter work with.
template <>
class ISettingsValue<void> {
public:
    virtual ~ISettingsValue() = default;
    virtual void Persist() = 0;
    virtual void Drop() = 0;
    // Sets the saved value from a JSON value; throws SettingsValueError when it does not
    // convert. No event, and an unsaved change stays as it is.
    virtual void Parse(const nlohmann::json& token) = 0;
    // The saved value as a JSON value; an unsaved change is never part of it.
    virtual nlohmann::json AsToken() const = 0;
};

// A setting of type T, as every consumer sees it. Handlers receive the setting itself and the
// value it shows; they are removed by owner and method:
//   settings.MasterVolume().OnModify().Add(this, &AudioController::OnMasterVolume);
//   settings.MasterVolume().OnModify().Remove(this, &AudioController::OnMasterVolume);
template <class T>
class ISettingsValue : public ISettingsValue<void> {
public:
    using Event = engine::Event<ISettingsValue<T>&, T>;

    virtual T Value() const = 0;
    virtual void SetValue(T value) = 0;
    virtual Event& OnModify() = 0;
    virtual Event& OnSave() = 0;
};

namespace detail {
// Writes the line that tells how many save handlers are about to run; an empty count when
// there are none.
void LogInformingListeners(size_t count);
// Converts a JSON value or throws SettingsValueError.
bool BoolFromToken(const nlohmann::json& token);
float FloatFromToken(const nlohmann::json& token);
}  // namespace detail

template <class T>
class SettingsValue final : public ISettingsValue<T> {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, float>, "settings are bool or float");

public:
    using typename ISettingsValue<T>::Event;

    explicit SettingsValue(T value) : value_(value) {}
    SettingsValue(const SettingsValue&) = delete;
    SettingsValue& operator=(const SettingsValue&) = delete;

    T Value() const override { return hasChange_ ? unsavedChange_ : value_; }

    // Always records a change and notifies, even when the value is the one already shown:
    // the settings window relies on every write counting.
    void SetValue(T value) override {
        unsavedChange_ = value;
        hasChange_ = true;
        onModify_.Invoke(*this, Value());
    }

    Event& OnModify() override { return onModify_; }
    Event& OnSave() override { return onSave_; }

    bool HasChange() const { return hasChange_; }

    void Persist() override {
        if (!hasChange_) return;
        hasChange_ = false;
        value_ = unsavedChange_;
        detail::LogInformingListeners(onSave_.Count());
        onSave_.Invoke(*this, Value());
    }

    // Notifies even when there was nothing to drop, so a cancelled window restores every
    // live preview.
    void Drop() override {
        hasChange_ = false;
        onModify_.Invoke(*this, Value());
    }

    void Parse(const nlohmann::json& token) override {
        if constexpr (std::is_same_v<T, bool>)
            value_ = detail::BoolFromToken(token);
        else
            value_ = detail::FloatFromToken(token);
    }

    nlohmann::json AsToken() const override { return nlohmann::json(value_); }

private:
    // The design's backing fields `_UnsavedChange`, `_HasChange`, `_Value`, `_OnModify`, `_OnSave`.
    T unsavedChange_{};
    bool hasChange_ = false;
    T value_;
    Event onModify_;
    Event onSave_;
};

}  // namespace game
