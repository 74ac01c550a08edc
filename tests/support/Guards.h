#pragma once
// Guards that put one piece of global state back as it was when they were made: the screen's
// size, the selected locale, the data folder, the touch screen, an environment
// variable. A test that changes global state holds a guard, so that a failing assertion, which
// leaves the test early, cannot hand the change on to the next test in the same process.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/input/Touchscreen.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"

namespace test {

// Holds the value read when it is made and writes it back when it goes.
template <class T>
class Restore {
public:
    Restore(T saved, std::function<void(const T&)> put) : saved_(std::move(saved)), put_(std::move(put)) {}
    ~Restore() { put_(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T saved_;
    std::function<void(const T&)> put_;
};

struct ScreenSize {
    int width = 0, height = 0;
};

[[nodiscard]] inline Restore<ScreenSize> KeepScreenSize() {
    return {{engine::Screen::width(), engine::Screen::height()},
            [](const ScreenSize& s) { engine::Screen::SetSize(s.width, s.height); }};
}

[[nodiscard]] inline Restore<std::optional<engine::Locale>> KeepLocale() {
    return {engine::Localization::SelectedLocale(), [](const std::optional<engine::Locale>& locale) {
                if (locale) engine::Localization::SetSelectedLocale(*locale);
            }};
}

[[nodiscard]] inline Restore<std::filesystem::path> KeepDataFolder() {
    return {engine::Platform::PersistentDataPath(),
            [](const std::filesystem::path& folder) { engine::Platform::SetPersistentDataPath(folder); }};
}

[[nodiscard]] inline Restore<bool> KeepLogSwitch() {
    return {engine::Log::Enabled(), [](const bool& on) { engine::Log::SetEnabled(on); }};
}

// Localization starts empty (no locales, tables or selection) and is left empty.
class FreshLocalization {
public:
    FreshLocalization() { engine::Localization::Reset(); }
    ~FreshLocalization() { engine::Localization::Reset(); }
    FreshLocalization(const FreshLocalization&) = delete;
    FreshLocalization& operator=(const FreshLocalization&) = delete;
};

// The touch screen starts from rest and is left at rest.
class FreshTouchscreen {
public:
    FreshTouchscreen() { engine::Touchscreen::current()->Reset(); }
    ~FreshTouchscreen() { engine::Touchscreen::current()->Reset(); }
    FreshTouchscreen(const FreshTouchscreen&) = delete;
    FreshTouchscreen& operator=(const FreshTouchscreen&) = delete;
};

// Sets (or, with no value, unsets) an environment variable for the guard's life.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        Put(value);
    }
    ~EnvironmentVariable() { Put(saved_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    void Put(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace test
