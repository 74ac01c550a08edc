#pragma once
// Localization: the available locales, the selected one (with an event when it changes), string
// tables per locale, and localized strings that format an entry with named variables and format
// again whenever the locale or one of their variables changes.
//
//   Localization::AddEntries("UI", "en", {{"Score", "Score: {score}"}});
//   LocalizedString s{"UI", "Score"};
//   s.Add("score", std::make_shared<ObservedVariable<game::Score>>());
//   s.StringChanged.Add(this, &View::Show);   // "Score: 120", then again on every change
//
// Entries are trusted data from content; variable values are only ever inserted as text, never
// read as format instructions.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Event.h"

namespace engine {

struct Locale {
    std::string code;  // "en", "zh-Hans"
    std::string name;  // in its own language: "English", "简体中文"
    bool operator==(const Locale& o) const { return code == o.code; }
};

class Localization {
public:
    static const std::vector<Locale>& AvailableLocales();
    static void SetAvailableLocales(std::vector<Locale> locales);
    // The available locale with this code, or null.
    static const Locale* FindLocale(std::string_view code);

    // The selected locale; none until one is selected. It need not be one of the available ones.
    static std::optional<Locale> SelectedLocale();
    // Its code, empty while none is selected: for what asks every frame, without a copy.
    static const std::string& SelectedLocaleCode();
    // Raises SelectedLocaleChanged when the selection changes.
    static void SetSelectedLocale(const Locale& locale);
    // Selects the first available locale that the user's system prefers, else the first one.
    static void SelectPreferredLocale();
    static Event<const Locale&>& SelectedLocaleChanged();

    // Adds or replaces entries of a table for one locale.
    static void AddEntries(const std::string& table, const std::string& localeCode,
                           const std::vector<std::pair<std::string, std::string>>& entries);
    // The entry for a locale, if there is one.
    static std::optional<std::string> GetEntry(const std::string& table, const std::string& key,
                                               const std::string& localeCode);
    // The entry for the selected locale; failing that, for the first available locale; failing
    // that, the key itself, so a missing text shows as its key rather than as nothing.
    static std::string GetString(const std::string& table, const std::string& key);

    // Forgets locales, selection, tables and listeners (tests).
    static void Reset();
};

// A value a localized string shows. It says when it changes.
class IVariable {
public:
    virtual ~IVariable() = default;
    virtual std::string Text() = 0;
    Event<> ValueChanged;
};

// A variable holding its own value.
template <class T>
class Variable final : public IVariable {
public:
    explicit Variable(T value = T{}) : value_(std::move(value)) {}
    const T& Value() const { return value_; }
    void SetValue(T value) {
        if (value == value_) return;
        value_ = std::move(value);
        ValueChanged.Invoke();
    }
    std::string Text() override { return fmt::format("{}", value_); }

private:
    T value_;
};

// A variable over a source object that the variable owns: anything with GetSourceValue() and a
// ValueChanged event (the profile's score observers are such sources).
template <class Source>
class ObservedVariable final : public IVariable {
public:
    template <class... A>
    explicit ObservedVariable(A&&... args) : source(std::forward<A>(args)...) {
        source.ValueChanged.Add(this, &Tag, [this](auto&&...) { ValueChanged.Invoke(); });
    }
    ~ObservedVariable() override { source.ValueChanged.RemoveAll(this); }
    ObservedVariable(const ObservedVariable&) = delete;
    ObservedVariable& operator=(const ObservedVariable&) = delete;

    std::string Text() override { return fmt::format("{}", source.GetSourceValue()); }

    Source source;

private:
    static inline const char Tag = 0;
};

class LocalizedString {
public:
    LocalizedString() : LocalizedString({}, {}) {}
    LocalizedString(std::string table, std::string key);
    ~LocalizedString();
    LocalizedString(const LocalizedString&) = delete;
    LocalizedString& operator=(const LocalizedString&) = delete;

    const std::string& table() const { return table_; }
    const std::string& key() const { return key_; }
    void SetReference(std::string table, std::string key);

    // Adds (or replaces) a variable shown where the entry says {name}.
    void Add(const std::string& name, std::shared_ptr<IVariable> variable);
    void Remove(const std::string& name);
    IVariable* Find(const std::string& name) const;

    // The entry for the selected locale with its variables filled in.
    std::string GetLocalizedString() const;

    // Raised with the new text when the locale, the reference or a variable changes.
    Event<const std::string&> StringChanged;

    // Fills {name} placeholders from the variables; {{ and }} stand for braces. An unknown or
    // malformed placeholder stays as written.
    static std::string Format(std::string_view pattern,
                              const std::map<std::string, std::shared_ptr<IVariable>, std::less<>>& variables);

private:
    void Refresh();

    std::string table_, key_;
    std::map<std::string, std::shared_ptr<IVariable>, std::less<>> variables_;
};

}  // namespace engine
