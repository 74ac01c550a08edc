#pragma once
// What the advertising tests share: a guard that puts the advertising module's global state back
// (host, callbacks, log switch, platform, time scale, data folder, preferences) however a test
// ends, and a live scene with the advertising controller and its two dialogs under the paths it
// looks them up by.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AndroidHost.h"
#include "engine/platform/Platform.h"
#include "engine/platform/TextResources.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/PlayerPrefs.h"
#include "game/playfield/Links.h"
#include "game/scenes/NativeAdvertising.h"
#include "tests/support/Guards.h"
#include "tests/support/TempFolder.h"

namespace test {

class AdsStateGuard {
public:
    explicit AdsStateGuard(const std::filesystem::path& dataFolder) {
        engine::Platform::SetPersistentDataPath(dataFolder);
        game::PlayerPrefs::Reload();
    }
    ~AdsStateGuard() {
        engine::HostBridge::Reset();
        if (engine::Engine::TryCurrent()) engine::Time::SetTimeScale(1);
        game::AdEmpty::platform = game::AdEmpty::platformName::VIVO;
        game::NativeAdvertising::SetHandler(nullptr);
        game::PlayfieldLinks::ADShowChaPing = nullptr;
        game::PlayfieldLinks::ShowRewardPanel = nullptr;
        game::PlayfieldLinks::AddChestPanelReward = nullptr;
        game::PlayfieldLinks::ShowChestPanel = nullptr;
        engine::TextResources::SetRoot({});
        game::PlayerPrefs::Reload();
    }
    AdsStateGuard(const AdsStateGuard&) = delete;
    AdsStateGuard& operator=(const AdsStateGuard&) = delete;

private:
    // The controller switches the log off when it starts; the data folder holds the store.
    Restore<bool> log_ = KeepLogSwitch();
    Restore<std::filesystem::path> dataFolder_ = KeepDataFolder();
};

// A button as the dialogs hold them.
inline engine::Button* AddPlainButton(engine::Transform* parent, const std::string& name) {
    engine::RectTransform* rt = engine::CreateUiObject(name, parent);
    return rt->gameObject().AddComponent<engine::Button>();
}

// The advertising controller's object: "AdEmpty" with CustomCanvas/Panel/RewardDialog (a
// Text_Dialog, Button_No and Button_Yes) and CustomCanvas/Panel/LoopDialog, both hidden.
inline game::AdEmpty* AddAdvertising(engine::Scene& scene, bool withDialogs = true) {
    engine::GameObject* root = scene.CreateObject("AdEmpty");
    if (withDialogs) {
        engine::RectTransform* canvas = engine::CreateUiObject("CustomCanvas", &root->transform());
        engine::RectTransform* panel = engine::CreateUiObject("Panel", &canvas->transform());
        for (const char* name : {"RewardDialog", "LoopDialog"}) {
            engine::RectTransform* dialog = engine::CreateUiObject(name, &panel->transform());
            if (std::string(name) == "RewardDialog")
                engine::CreateUiObject("Text_Dialog", &dialog->transform())->gameObject().AddComponent<engine::Text>();
            AddPlainButton(&dialog->transform(), "Button_No");
            AddPlainButton(&dialog->transform(), "Button_Yes");
            dialog->gameObject().SetActive(false);
        }
    }
    return root->AddComponent<game::AdEmpty>();
}

// An engine with one scene per name, built by the given builders.
class AdsScenes {
public:
    engine::Engine& Engine() { return engine_; }
    void Register(const std::string& name, std::function<void(engine::Scene&)> build) {
        engine_.scenes().Register(name, std::move(build));
    }
    void Load(const std::string& name) {
        engine_.scenes().LoadScene(name);
        engine_.StepFrames(1);
    }

private:
    engine::Engine engine_;
};

}  // namespace test
