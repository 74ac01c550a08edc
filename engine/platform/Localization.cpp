/*
 * Holds one process-wide set of locales, selection and string tables, and turns a table and key
 * into text for the selected locale. A LocalizedString subscribes to the locale event and to the
 * variables added to it. Each of those events ends in Refresh, which looks the entry up again,
 * fills its placeholders and raises StringChanged. The subscriptions capture the string's address,
 * so its destructor has to take them back.
 */
#include "engine/platform/Localization.h"

#include <algorithm>
#include <cctype>

#include <SDL.h>

#include "engine/core/Immortal.h"

namespace engine {
namespace {
struct State {
    std::vector<Locale> locales;
    std::optional<Locale> selected;
    // table -> locale -> key -> text
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> tables;
    Event<const Locale&> changed;
};

State& Global() {
    static Immortal<State> state;  // texts leave its event in their teardown (Immortal.h)
    return state.get();
}

// Its address, not its value, goes with `this` into each subscription.
const char EventTag = 0;

// The cast matters for UTF-8 text: where char is signed, bytes above 127 are negative, and
// std::isalnum is undefined for those.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

// "zh-Hans" for a system that says zh_CN or zh; "en" for en_GB.
bool Prefers(const std::string& system, const std::string& code) {
    // Without a separator find_first_of gives npos, and substr then keeps the whole string, so
    // "zh" stays "zh".
    std::string lang = system.substr(0, system.find_first_of("-_"));
    // Script and region play no part: a system asking for "zh" takes whichever "zh-..." locale is
    // listed first.
    std::string ours = code.substr(0, code.find('-'));
    return lang == ours;
}
}  // namespace

const std::vector<Locale>& Localization::AvailableLocales() { return Global().locales; }

void Localization::SetAvailableLocales(std::vector<Locale> locales) { Global().locales = std::move(locales); }

// The pointer leads into the list itself and lasts until SetAvailableLocales or Reset changes it.
const Locale* Localization::FindLocale(std::string_view code) {
    for (const Locale& l : Global().locales)
        if (l.code == code) return &l;
    return nullptr;
}

std::optional<Locale> Localization::SelectedLocale() { return Global().selected; }

const std::string& Localization::SelectedLocaleCode() {
    // Gives the function something to return by reference while nothing is selected.
    static const std::string none;
    const State& s = Global();
    return s.selected ? s.selected->code : none;
}

void Localization::SetSelectedLocale(const Locale& locale) {
    State& s = Global();
    // Locales compare by code alone, so selecting the same code under another name changes nothing
    // and raises no event.
    if (s.selected && *s.selected == locale) return;
    // Stored before the event is raised, so that handlers calling GetString already get the new
    // locale's text.
    s.selected = locale;
    // The handlers get a copy of their own: `locale` may lie in the list that they change.
    Locale copy = locale;  // NOLINT(performance-unnecessary-copy-initialization)
    s.changed.Invoke(copy);
}

void Localization::SelectPreferredLocale() {
    const auto& locales = Global().locales;
    if (locales.empty()) return;
    if (SDL_Locale* preferred = SDL_GetPreferredLocales()) {
        // The user's order outranks ours: with fr, zh preferred and en, zh-Hans available, fr
        // matches nothing and zh then picks zh-Hans. SDL ends the array with an entry whose
        // language is null.
        for (SDL_Locale* p = preferred; p->language; ++p)
            for (const Locale& l : locales)
                if (Prefers(p->language, l.code)) {
                    // A copy: `l` lies in the list that the change's handlers may refill.
                    Locale chosen = l;  // NOLINT(performance-unnecessary-copy-initialization)
                    SDL_free(preferred);
                    SetSelectedLocale(chosen);
                    return;
                }
        SDL_free(preferred);
    }
    // Reached when SDL reports no preferences as well as when none of them matches.
    SetSelectedLocale(locales.front());
}

Event<const Locale&>& Localization::SelectedLocaleChanged() { return Global().changed; }

void Localization::AddEntries(const std::string& table, const std::string& localeCode,
                              const std::vector<std::pair<std::string, std::string>>& entries) {
    // Creates the table and its locale on first use. Entries merge into what is there, and a key
    // given twice keeps its last text.
    auto& t = Global().tables[table][localeCode];
    for (const auto& [key, text] : entries) t[key] = text;
}

std::optional<std::string> Localization::GetEntry(const std::string& table, const std::string& key,
                                                  const std::string& localeCode) {
    // Searches with find, since operator[] would add an empty table for each miss.
    const auto& tables = Global().tables;
    auto t = tables.find(table);
    if (t == tables.end()) return std::nullopt;
    auto l = t->second.find(localeCode);
    if (l == t->second.end()) return std::nullopt;
    auto e = l->second.find(key);
    if (e == l->second.end()) return std::nullopt;
    return e->second;
}

// An entry that exists but is empty counts as found and is returned empty; only a missing one
// falls through to the next step.
std::string Localization::GetString(const std::string& table, const std::string& key) {
    State& s = Global();
    if (s.selected)
        if (auto e = GetEntry(table, key, s.selected->code)) return *e;
    if (!s.locales.empty())
        if (auto e = GetEntry(table, key, s.locales.front().code)) return *e;
    return key;
}

void Localization::Reset() {
    State& s = Global();
    s.locales.clear();
    s.selected.reset();
    s.tables.clear();
    s.changed.Clear();
}

LocalizedString::LocalizedString(std::string table, std::string key) : table_(std::move(table)), key_(std::move(key)) {
    Localization::SelectedLocaleChanged().Add(this, &EventTag, [this](const Locale&) { Refresh(); });
}

LocalizedString::~LocalizedString() {
    Localization::SelectedLocaleChanged().RemoveAll(this);
    // Variables are shared and may outlive this string; a subscription left behind would call
    // Refresh on a destroyed object.
    for (auto& [name, v] : variables_) v->ValueChanged.RemoveAll(this);
}

void LocalizedString::SetReference(std::string table, std::string key) {
    table_ = std::move(table);
    key_ = std::move(key);
    Refresh();
}

void LocalizedString::Add(const std::string& name, std::shared_ptr<IVariable> variable) {
    Remove(name);
    if (!variable) return;  // adding none under a name takes the old one away
    // Subscribes before the next line moves the pointer away.
    variable->ValueChanged.Add(this, &EventTag, [this] { Refresh(); });
    variables_[name] = std::move(variable);
    Refresh();
}

void LocalizedString::Remove(const std::string& name) {
    auto it = variables_.find(name);
    if (it == variables_.end()) return;
    it->second->ValueChanged.RemoveAll(this);
    variables_.erase(it);
}

// The map keeps ownership: the pointer is good for as long as something still holds the variable.
IVariable* LocalizedString::Find(const std::string& name) const {
    auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : it->second.get();
}

std::string LocalizedString::GetLocalizedString() const {
    if (key_.empty()) return {};
    return Format(Localization::GetString(table_, key_), variables_);
}

void LocalizedString::Refresh() {
    // With nobody listening, the lookup and the formatting are skipped.
    if (StringChanged.Count() == 0) return;
    StringChanged.Invoke(GetLocalizedString());
}

std::string LocalizedString::Format(std::string_view pattern,
                                    const std::map<std::string, std::shared_ptr<IVariable>, std::less<>>& variables) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        // Doubled braces are tested before placeholders, so with score at 120 "{{score}}" gives
        // "{score}" and "{{{score}}}" gives "{120}".
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            i += 2;
            continue;
        }
        if (c == '{') {
            size_t end = i + 1;
            while (end < pattern.size() && IsNameCharacter(pattern[end])) ++end;
            // The last test rejects "{}". In "Score: {score}" i is 7 and end is 13, so the name is
            // the 5 characters from 8, and scanning goes on at 14.
            if (end < pattern.size() && pattern[end] == '}' && end > i + 1) {
                std::string_view name = pattern.substr(i + 1, end - i - 1);
                auto it = variables.find(name);
                if (it != variables.end()) {
                    out += it->second->Text();
                    i = end + 1;
                    continue;
                }
            }
        }
        // Only the brace is copied, and scanning resumes right behind it, so a placeholder further
        // on still works: "{a{score}" gives "{a120".
        out += c;
        ++i;
    }
    return out;
}

}  // namespace engine
