/*
 * Provides the parts for menu scenes and a fixture that runs them. The free functions each add one
 * control, window or group of controllers, and SetUp registers two scene builders made from them
 * without loading either. A test calls Start for its first scene, then may change scene with Load,
 * which goes through the game's own SceneController and so needs a scene already running. Both
 * step the engine until fades have ended, after which Popups, Find, Selected and CountLines let
 * the test look at the result.
 */
#pragma once
// Two small scenes on a live engine, built the way the scene data builds them: the persistent
// controllers (settings, scene controller with a quick overlay, popups, platform overlay watch,
// event system) in both; "Menu" with a title menu and the settings and credits windows; "Main"
// with the pause, loss, settings and tutorial windows. Every window has two buttons with focus
// markers, a switched-off raycaster and a fade animator, as windows start hidden.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/scenes/ButtonFocusComponent.h"
#include "game/scenes/CreditsWindow.h"
#include "game/scenes/HomeMenu.h"
#include "game/scenes/LooseWindow.h"
#include "game/scenes/OverlayController.h"
#include "game/scenes/OverlayFade.h"
#include "game/scenes/PauseWindow.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/PopupFade.h"
#include "game/scenes/SceneController.h"
#include "game/scenes/SteamPause.h"
#include "game/scenes/TutorialWindow.h"
#include "game/settings/SettingsController.h"
#include "game/settings/SettingsWindow.h"
#include "tests/support/Guards.h"
#include "tests/support/TempFolder.h"

namespace popuptest {

using namespace engine;
using namespace game;

// The position is an offset from the parent's centre. The button and its focus marker are separate
// objects, so the marker can be shown and hidden while the button stays active.
inline Button* AddButton(Transform* parent, const std::string& name, Vec2 at) {
    RectTransform* rt = CreateUiObject(name, parent);
    rt->SetAnchored({0.5f, 0.5f}, at, {300, 90});
    auto* img = rt->gameObject().AddComponent<Image>();
    auto* b = rt->gameObject().AddComponent<Button>();
    b->targetGraphic = img;
    rt->gameObject().AddComponent<MenuComponent>();
    RectTransform* focus = CreateUiObject("Focus", &rt->transform());
    focus->Stretch({-8, -8}, {-8, -8});
    focus->gameObject().AddComponent<ButtonFocusComponent>();
    // The state exists under its name but has an empty definition, so playing it changes nothing
    // on screen.
    focus->gameObject().AddComponent<Animator>()->AddState("Pulse", {});
    // Off from the start; until something activates it, the button shows no focus.
    focus->gameObject().SetActive(false);
    return b;
}

// W must be a component with an IncompatiblePopups list. It is added after the raycaster, the
// image and the animator, so those are already on the object when the window component arrives.
template <class W>
W* AddWindow(Transform* canvas, const std::string& name, std::vector<PopupType> incompatible = {}) {
    RectTransform* rt = CreateUiObject(name, canvas);
    rt->Stretch();
    // The window's object itself stays active while hidden, so a raycaster left on would let an
    // unseen window take clicks.
    rt->gameObject().AddComponent<GraphicRaycaster>()->SetEnabled(false);
    rt->gameObject().AddComponent<Image>()->color = Color{0, 0, 0, 0.5f};
    WirePopupFade(*rt->gameObject().AddComponent<Animator>(), 0.1f);
    W* w = rt->gameObject().AddComponent<W>();
    // Empty unless the caller names popups; in these scenes only the pause window does.
    w->IncompatiblePopups = std::move(incompatible);
    // The window's name is part of the button's name, so "Pause/First" and "Loose/First" can be
    // told apart in one scene. With a height of 90 the buttons cover 55 to 145 above and below the
    // centre and do not touch.
    AddButton(&rt->transform(), name + "/First", {0, 100});
    AddButton(&rt->transform(), name + "/Second", {0, -100});
    return w;
}

// A bare control: one plain image of 60 by 60 and no check mark wired to it.
inline Toggle* AddToggle(Transform* parent, const std::string& name, Vec2 at) {
    RectTransform* rt = CreateUiObject(name, parent);
    rt->SetAnchored({0.5f, 0.5f}, at, {60, 60});
    rt->gameObject().AddComponent<Image>();
    return rt->gameObject().AddComponent<Toggle>();
}

// As bare as the toggle, with one image and no handle or fill; tests work with its value and its
// event.
inline Slider* AddSlider(Transform* parent, const std::string& name, Vec2 at) {
    RectTransform* rt = CreateUiObject(name, parent);
    rt->SetAnchored({0.5f, 0.5f}, at, {600, 40});
    rt->gameObject().AddComponent<Image>();
    return rt->gameObject().AddComponent<Slider>();
}

// The settings window with its controls bound to its operations.
inline SettingsWindow* AddSettingsWindow(Transform* canvas, bool socketChangeable) {
    // The window starts as an ordinary one with its two buttons, and the controls are added to it
    // afterwards.
    auto* w = AddWindow<SettingsWindow>(canvas, "Settings");
    Transform* t = &w->transform();
    // Does both halves of the wiring: the control's change event calls the window's operation, and
    // the window's field points back to the control. With one half missing, either changes would
    // go unheard or the window could not reach the control.
    auto bindSlider = [&](Ref<Slider>& field, const char* name, float y, void (SettingsWindow::*op)(float)) {
        Slider* s = AddSlider(t, name, {0, y});
        s->onValueChanged.Add(w, op);
        field = s;
    };
    auto bindToggle = [&](Ref<Toggle>& field, const char* name, float y, void (SettingsWindow::*op)(bool)) {
        Toggle* tg = AddToggle(t, name, {400, y});
        tg->onValueChanged.Add(w, op);
        field = tg;
    };
    // The rows are 60 apart, from 400 down to -200. The sliders sit in the middle above the
    // window's buttons, and the toggles stand at x = 400, clear of the buttons, which reach only
    // to x = 150.
    bindSlider(w->MasterVolume, "Master", 400, &SettingsWindow::SetMasterVolume);
    bindSlider(w->MusicVolume, "Music", 340, &SettingsWindow::SetMusicVolume);
    bindSlider(w->SoundVolume, "Sound", 280, &SettingsWindow::SetSoundVolume);
    bindToggle(w->TutorialEnabled, "Tutorial", 220, &SettingsWindow::ToggleTutorial);
    bindToggle(w->SocketEnabled, "Socket", 160, &SettingsWindow::ToggleSocket);
    bindToggle(w->HighlightEnabled, "Highlight", 100, &SettingsWindow::ToggleHighlight);
    bindToggle(w->DroplineEnabled, "Dropline", 40, &SettingsWindow::ToggleDropline);
    bindToggle(w->MouseControlEnabled, "Mouse", -20, &SettingsWindow::ToggleMouseControl);
    bindToggle(w->MouseDragEnabled, "Drag", -80, &SettingsWindow::ToggleMouseDrag);
    bindToggle(w->MouseFollowEnabled, "Follow", -140, &SettingsWindow::ToggleMouseFollow);
    bindToggle(w->HorizontalDropVelocityEnabled, "Horizontal", -200, &SettingsWindow::ToggleHorizontalDropVelocity);
    // Only the socket toggle depends on the scene: it can be changed in "Menu" and is locked in
    // "Main".
    w->SocketEnabled->SetInteractable(socketChangeable);
    return w;
}

// Both scene builders call this, so either scene can be the first one a test starts.
inline void AddPersistent(Scene& s) {
    s.CreateObject("Settings")->AddComponent<SettingsController>();
    GameObject* root = s.CreateObject("SceneController");
    root->AddComponent<SceneController>();
    GameObject* overlay = s.CreateObject("Overlay", &root->transform());
    overlay->AddComponent<GraphicRaycaster>()->coversScreen = true;
    auto* animator = overlay->AddComponent<Animator>();
    auto* oc = overlay->AddComponent<OverlayController>();
    // Both components must exist by now, since the wiring takes them by reference. The fade is
    // short, and its callback does nothing, so no overlay picture is needed.
    WireOverlayFade(*animator, *oc, 0.05f, [](GameObject&, float) {});
    s.CreateObject("Popups")->AddComponent<PopupController>();
    s.CreateObject("SteamPause")->AddComponent<SteamPause>();
    s.CreateObject("EventSystem")->AddComponent<EventSystem>();
}

// Without a parent the canvas becomes a root object. Its raycaster stays on, unlike those of the
// windows, and the title menu has none of its own.
inline RectTransform* AddCanvas() {
    RectTransform* canvas = CreateUiObject("Canvas", nullptr);
    canvas->gameObject().AddComponent<Canvas>();
    canvas->gameObject().AddComponent<GraphicRaycaster>();
    return canvas;
}

class PopupFixture : public ::testing::Test {
protected:
    // The data path changes before a scene can be built, so the settings controller works with the
    // temporary folder. dataFolder_ took the old path earlier, when the fixture was constructed.
    void SetUp() override {
        Platform::SetPersistentDataPath(folder_.Path());
        engine_.scenes().Register("Menu", [](Scene& s) {
            AddPersistent(s);
            RectTransform* canvas = AddCanvas();
            RectTransform* menuRoot = CreateUiObject("HomeMenu", &canvas->transform());
            menuRoot->Stretch();
            menuRoot->gameObject().AddComponent<HomeMenu>();
            AddButton(&menuRoot->transform(), "Play", {0, 200});
            AddButton(&menuRoot->transform(), "Settings", {0, 0});
            Button* exclude = AddButton(&menuRoot->transform(), "Language", {0, -200});
            // The tag is what sets this button apart from the two above it, giving tests a button
            // that is marked as excluded.
            exclude->gameObject().tag = Menu::ExcludeTag;
            AddSettingsWindow(&canvas->transform(), true);
            AddWindow<CreditsWindow>(&canvas->transform(), "Credits");
        });
        engine_.scenes().Register("Main", [this](Scene& s) {
            AddPersistent(s);
            RectTransform* canvas = AddCanvas();
            // Pause names the loss popup as incompatible, while the loss window names nothing: the
            // rule is written on one side only.
            AddWindow<PauseWindow>(&canvas->transform(), "Pause", {PopupType::Loose});
            AddWindow<LooseWindow>(&canvas->transform(), "Loose");
            AddSettingsWindow(&canvas->transform(), false);
            auto* tutorial = AddWindow<TutorialWindow>(&canvas->transform(), "Tutorial");
            // The setting is read each time the window asks, not when the scene is built, so
            // NoTutorial still takes effect after Start.
            tutorial->TutorialEnabled = [] {
                return SettingsController::Instance()->Settings().TutorialEnabled().Value();
            };
            (void)this;
        });
    }
    // Loads through the engine directly, because SceneController has no instance until a first
    // scene has been built.
    void Start(const std::string& scene) {
        engine_.scenes().LoadScene(scene);
        Settle();
    }
    // Lets fades and loads finish.
    void Settle(int frames = 30) { engine_.StepFrames(frames); }
    // Takes the path the game takes, overlay included, and so allows twice as many frames as
    // Start.
    void Load(const std::string& scene) {
        SceneController::Instance()->LoadScene(scene);
        Settle(60);
    }

    // Entering the play scene from the title would open the tutorial; most tests do not want it.
    static void NoTutorial() { SettingsController::Instance()->Settings().TutorialEnabled().SetValue(false); }

    // Follows the instance pointer without a check, so a scene must be running.
    static PopupController& Popups() { return *PopupController::Instance(); }
    // Returns the first W that the engine finds, or null when there is none; with several, the
    // others are ignored.
    template <class W>
    static W* Find() {
        auto all = Engine::Current().scenes().FindObjectsOfType<W>();
        return all.empty() ? nullptr : all.front();
    }
    static GameObject* Selected() { return EventSystem::current()->currentSelectedGameObject(); }
    // Keeps the captured lines that begin with the prefix, in log order. Searching backwards from
    // position 0 can match only at the start: "Active Popups: 2" is kept, while the same words
    // later in a line are not.
    std::vector<std::string> CountLines() const {
        std::vector<std::string> out;
        for (auto& l : log_.Lines())
            if (l.rfind("Active Popups: ", 0) == 0) out.push_back(l);
        return out;
    }

    // Global state this fixture changes, put back when it goes (after the engine below).
    test::Restore<std::filesystem::path> dataFolder_ = test::KeepDataFolder();
    // The engine is declared last and destroyed first, so the log capture and the folder are both
    // still there while it shuts down.
    test::TempFolder folder_;
    LogCapture log_;
    Engine engine_;
};

}  // namespace popuptest
