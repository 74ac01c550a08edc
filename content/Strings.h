#pragma once
// The game's texts in every language it offers, in the localization table "UI".
namespace content {

inline constexpr const char* StringTable = "UI";

// Offers English and Simplified Chinese, fills the table and selects the locale the system
// prefers. Runs once; later calls do nothing.
void RegisterStrings();

}  // namespace content
