#pragma once
// The key-value preference store: integers under string keys, kept in "prefs.json" in the data
// folder. Every change replaces the file atomically, so the store survives restarts and a crash
// leaves the old store or the new one. An absent key reads as 0 (or the given default).
#include <filesystem>
#include <string>

namespace game {

class PlayerPrefs {
public:
    static constexpr const char* FileName = "prefs.json";

    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // The file the store lives in (in the data folder of the moment).
    static std::filesystem::path Path();
    // Forgets what was read, so the next access reads the file afresh (a changed data folder).
    static void Reload();
};

}  // namespace game
