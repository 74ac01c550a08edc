/*
 * Keeps one in-memory copy of the preference file for the whole process and writes it back in full
 * on each change. Each access goes through Loaded, which reads the file on first use or when the
 * data folder has moved. Read turns a missing or unusable file into an empty store, and Write
 * saves to the path the entries came from.
 */
#include "game/ads/PlayerPrefs.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/AtomicFile.h"

namespace game {
namespace {

// Far more than a store of a few flags ever holds; a larger file is not ours.
constexpr size_t MaximumFileSize = 1 << 20;

struct Store {
    std::filesystem::path path;  // the file the entries came from
    std::map<std::string, int> entries;
    bool loaded = false;
    uint64_t folderVersion = 0;  // the data folder's setting they were read under
};

Store& Current() {
    static Store store;
    return store;
}

std::map<std::string, int> Read(const std::filesystem::path& path) {
    std::map<std::string, int> out;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return out;
    std::string error;
    auto bytes = ReadWholeFile(path, MaximumFileSize, error);
    if (!bytes) {
        engine::Log::Error("Cannot read the preferences: {0}", error);
        return out;
    }
    // Parsing without exceptions yields a discarded value for malformed text, which is not an
    // object either, so the one check below covers both cases.
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (!json.is_object()) {
        engine::Log::Error("The preferences in {0} are not a JSON object; starting empty", path.string());
        return out;
    }
    // Entries that are not integers are left out, and so are absent from the file after the next
    // Write.
    for (auto& [key, value] : json.items())
        if (value.is_number_integer()) out[key] = value.get<int>();
    return out;
}

Store& Loaded() {
    Store& s = Current();
    // Buttons ask every frame: the file's path is made again only when the folder was set anew.
    if (!s.loaded || s.folderVersion != engine::Platform::PersistentDataPathVersion()) {
        std::filesystem::path path = PlayerPrefs::Path();
        s.folderVersion = engine::Platform::PersistentDataPathVersion();
        // A new folder version alone does not cause a read: if the path comes out the same, the
        // entries in memory stay.
        if (!s.loaded || s.path != path) {
            s.path = path;
            s.entries = Read(path);
            s.loaded = true;
        }
    }
    return s;
}

void Write(const Store& s) {
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, value] : s.entries) json[key] = value;
    std::string error;
    if (!WriteFileAtomically(s.path, json.dump(2) + "\n", error))
        engine::Log::Error("Cannot save the preferences: {0}", error);
}

}  // namespace

std::filesystem::path PlayerPrefs::Path() { return engine::Platform::PersistentDataPath() / FileName; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    auto& e = Loaded().entries;
    auto it = e.find(key);
    // The default is returned without being stored, so HasKey stays false for the key.
    return it == e.end() ? defaultValue : it->second;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store& s = Loaded();
    auto it = s.entries.find(key);
    // Setting the value already held writes nothing. An absent key is stored even when the value
    // is 0, which makes HasKey true.
    if (it != s.entries.end() && it->second == value) return;
    s.entries[key] = value;
    Write(s);
}

bool PlayerPrefs::HasKey(const std::string& key) { return Loaded().entries.count(key) != 0; }

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& s = Loaded();
    if (s.entries.erase(key)) Write(s);
}

void PlayerPrefs::DeleteAll() {
    Store& s = Loaded();
    s.entries.clear();
    std::error_code ec;
    // Clearing a store that was never saved creates no file; an existing one is replaced by an
    // empty object.
    if (std::filesystem::exists(s.path, ec)) Write(s);
}

// Only the flag is cleared: the next access reads the file again even when the path is unchanged.
void PlayerPrefs::Reload() { Current().loaded = false; }

}  // namespace game
