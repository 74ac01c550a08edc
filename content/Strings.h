#pragma once
// The game's texts in every language it offers, in the localization table "UI".
#include <string>

namespace content {

inline constexpr const char* StringTable = "UI";

// Offers English and Simplified Chinese, fills the table and selects the language the player
// chose last, else the one the system prefers. Later calls do nothing while a locale is
// selected.
void RegisterStrings();

// The player's choice of language is kept in this file of the data folder, beside config.json
// (whose ten members stay as they are): the locale's code, nothing else.
inline constexpr const char* LanguageFile = "language.txt";
// Keeps the selected locale as the player's choice for the next runs.
void SaveChosenLanguage();

// What the player reads for a text that the game's rules fix and hand to a text view (a
// character's name, the chest's reward, a reward button's offer): its entry in the selected
// language. Any other text is shown as it is.
std::string Shown(const std::string& fixed);

// Whether the selected locale is another than `seen`, which then takes it: components whose
// texts are written by code (not by a localized text view) follow a change of language with it.
bool LocaleChanged(std::string& seen);

}  // namespace content
