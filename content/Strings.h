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

// Whether the selected locale is another than `seen`, which then takes it: components whose
// texts are written by code (not by a localized text view) follow a change of language with it.
bool LocaleChanged(std::string& seen);

}  // namespace content
