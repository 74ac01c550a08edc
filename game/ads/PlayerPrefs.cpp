#include "game/ads/PlayerPrefs.h"

#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/AtomicFile.h"
#include "game/settings/SaveLedger.h"

namespace game {
namespace {

// Far more than a store of a few flags ever holds; a larger file is not ours.
constexpr size_t MaximumFileSize = 1 << 20;

struct Store {
    std::filesystem::path path;  // the file the entries came from
    std::map<std::string, int> entries;
    bool loaded = false;
    // Why the file may not be written: it could not be read, nor be kept aside (empty: it may).
    std::string keepOut;
    uint64_t folderVersion = 0;  // the data folder's setting they were read under
};

Store& Current() {
    static Store store;
    return store;
}

// A file that cannot be used is renamed, as the profile is, so that the first change of the
// fresh store does not replace keys that may still be recovered from it.
void SetAside(Store& s, const std::string& reason) {
    std::string error;
    if (auto aside = MoveAside(s.path, "unreadable", error)) {
        engine::Log::Error(
            "The preferences {0} could not be read ({1}); they were kept as {2} and empty ones are used.",
            s.path.string(), reason, aside->string());
        return;
    }
    s.keepOut = "it could not be read nor kept aside: " + error;
    engine::Log::Error(
        "The preferences {0} could not be read ({1}) nor kept aside ({2}); empty ones are used and not saved in this "
        "run.",
        s.path.string(), reason, error);
}

void Read(Store& s) {
    s.entries.clear();
    s.keepOut.clear();
    std::error_code ec;
    if (!std::filesystem::exists(s.path, ec)) return;
    std::string error;
    auto bytes = ReadWholeFile(s.path, MaximumFileSize, error);
    if (!bytes) {
        SetAside(s, error);
        return;
    }
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (!json.is_object()) {
        SetAside(s, "it is not a JSON object");
        return;
    }
    for (auto& [key, value] : json.items())
        if (value.is_number_integer()) s.entries[key] = value.get<int>();
}

Store& Loaded() {
    Store& s = Current();
    // Buttons ask every frame: the file's path is made again only when the folder was set anew.
    if (!s.loaded || s.folderVersion != engine::Platform::PersistentDataPathVersion()) {
        std::filesystem::path path = PlayerPrefs::Path();
        s.folderVersion = engine::Platform::PersistentDataPathVersion();
        if (!s.loaded || s.path != path) {
            s.path = path;
            Read(s);
            s.loaded = true;
        }
    }
    return s;
}

void Write(const Store& s) {
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, value] : s.entries) json[key] = value;
    if (!s.keepOut.empty()) {
        SaveLedger::Failed(s.path, s.keepOut);
        return;
    }
    std::string error;
    if (WriteFileAtomically(s.path, json.dump(2) + "\n", error)) {
        SaveLedger::Saved(s.path);
        return;
    }
    engine::Log::Error("Cannot save the preferences: {0}", error);
    SaveLedger::Failed(s.path, error);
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
