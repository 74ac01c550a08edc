#pragma once
// The game's real scenes, as the program builds them, with a physics world and an offscreen
// frame of a chosen size; a fresh data folder for the player's files; screenshots into the
// build's screenshots folder.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/Guards.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"

namespace test {

class RealScenes {
public:
    RealScenes(int width, int height) {
        engine::Platform::SetPersistentDataPath(folder_.Path());
        engine::RenderOptions options;
        options.mode = engine::RenderMode::Offscreen;
        options.width = width;
        options.height = height;
        render_ = std::make_unique<engine::RenderSystem>(options);
        engine_.AddSystem(&physics_);
        content::RegisterScenes(engine_.scenes());
    }
    ~RealScenes() { engine_.RemoveSystem(&physics_); }
    RealScenes(const RealScenes&) = delete;
    RealScenes& operator=(const RealScenes&) = delete;

    void Load(const std::string& scene) {
        engine_.scenes().LoadScene(scene);
        engine_.StepSeconds(1.0);  // the overlay's fade, the first orb's arrival
    }
    void Screenshot(const std::string& name) {
        engine::Canvas::RefreshAllDrawOrders();
        render_->DrawFrame();
        EXPECT_TRUE(render_->SavePng(ScreenshotPath(name)));
    }
    // The first object of that name that has a rectangle.
    static engine::RectTransform* Named(const std::string& name) {
        for (auto* rt : engine::Engine::Current().scenes().FindObjectsOfType<engine::RectTransform>())
            if (rt->gameObject().name == name) return rt;
        return nullptr;
    }

    Restore<ScreenSize> screen_ = KeepScreenSize();  // the offscreen target sets the screen's size
    Restore<std::filesystem::path> dataFolder_ = KeepDataFolder();
    Restore<std::optional<engine::Locale>> locale_ = KeepLocale();
    TempFolder folder_;
    engine::Engine engine_;
    engine::PhysicsWorld physics_;
    std::unique_ptr<engine::RenderSystem> render_;
};

}  // namespace test
