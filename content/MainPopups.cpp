/*
 * Builds the play scene's dialogs and its pause button on two canvases, and ties each dialog
 * button's click to a method of its window. BuildMainPopups lays down the pause button and the
 * popup canvas first, then adds the pause, loss, settings and tutorial windows to that canvas. A
 * press on the pause button goes through PopupController, looked up at the moment of the press.
 * The loss window also carries a LooseEventLink, which subscribes to the play area when it starts,
 * hands each loss to the window and decides whether the badge and fanfare are due.
 */
#include "content/MainPopups.h"

#include <cmath>
#include <numbers>

#include "content/FieldLayout.h"
#include "content/SettingsPopup.h"
#include "content/Sounds.h"
#include "content/Strings.h"
#include "content/TutorialPopup.h"
#include "content/UiKit.h"
#include "engine/core/Engine.h"
#include "engine/platform/Localization.h"
#include "engine/render/Animator.h"
#include "game/audio/AudioController.h"
#include "game/playfield/PlayArea.h"
#include "game/scenes/LooseWindow.h"
#include "game/scenes/PauseWindow.h"
#include "game/scenes/PopupController.h"
#include "game/settings/ProfileController.h"
#include "game/settings/SettingsController.h"

namespace content {
namespace {

using namespace ui;
using engine::Vec2;
using game::PopupType;

// Fills the loss window from the play area's loss event, for as long as both exist, with the
// texts before the numbers in the player's language. When the game's score beat the best score
// it started with, the window also shows its "new best" badge, with a fanfare.
class LooseEventLink : public engine::Component {
public:
    engine::Ref<game::LooseWindow> Window;
    engine::Ref<engine::GameObject> NewBest;

    void Update() override {
        game::LooseWindow* w = Window.Get();
        // The window is tested first, so the language check is not even made without one.
        if (!w || !LocaleChanged(locale_)) return;
        w->ScorePrefix = engine::Localization::GetString(StringTable, "LooseScore");
        w->HighscorePrefix = engine::Localization::GetString(StringTable, "LooseHighscore");
        // Refreshed only after both prefixes are set, so the window never works with one in the
        // old language.
        w->Refresh();
    }

    // Takes the best score before any loss is handled, as the baseline OnLoose compares with.
    // Without a profile the baseline is 0.
    void Start() override {
        area_ = engine::Engine::Current().scenes().FindObjectOfType<game::PlayArea>();
        if (auto* area = area_.Get()) area->OnLooseEvent.Add(this, &LooseEventLink::OnLoose);
        auto* profile = game::ProfileController::Instance();
        bestAtStart_ = profile ? profile->Highscore.Value() : 0;
        if (NewBest) NewBest->SetActive(false);
    }
    // Removes the same owner and method pair that Start added. The play area may be gone first, or
    // may never have been found, hence the check.
    void OnDestroy() override {
        if (auto* area = area_.Get()) area->OnLooseEvent.Remove(this, &LooseEventLink::OnLoose);
    }

private:
    void OnLoose(const game::LooseEvent& e) {
        if (auto* w = Window.Get()) w->DisplayLoosePanel(e);
        // Starting from a best of 500, a score of 620 with an event Highscore of 620 counts as
        // beaten. A score of 500 only ties and does not, nor does 620 when the event's Highscore
        // is 700.
        bool beaten = e.Score > bestAtStart_ && e.Score >= e.Highscore;
        // Set on every loss, so a result that is not a new best hides the badge too.
        if (NewBest) NewBest->SetActive(beaten);
        if (auto* audio = game::AudioController::Instance(); audio && beaten) audio->PlaySound(sound::NewBest(), 1.0f);
    }
    engine::Ref<game::PlayArea> area_;
    int bestAtStart_ = 0;
    std::string locale_;
};

// The panel pointer is null until AddWindow fills it in, so the contents can only be added
// afterwards. The buttons are 100 high and stand 120 apart, which leaves gaps of 20.
void AddPauseWindow(engine::Transform* canvas) {
    engine::RectTransform* panel = nullptr;
    auto* w = AddWindow<game::PauseWindow>(canvas, "PauseWindow", {760, 720}, {PopupType::Loose}, panel);
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", "PauseTitle", {0, 265}, {640, 100}, 72);
    const Vec2 size{520, 100};
    AddButton(p, "Continue", "Continue", {0, 130}, size)->onClick.Add(w, &game::PauseWindow::ContinueGame);
    AddButton(p, "Restart", "Restart", {0, 10}, size, ButtonStyle::Secondary)
        ->onClick.Add(w, &game::PauseWindow::RestartGame);
    AddButton(p, "Settings", "Settings", {0, -110}, size, ButtonStyle::Secondary)
        ->onClick.Add(w, &game::PauseWindow::Settings);
    AddButton(p, "ReturnTitle", "ReturnTitle", {0, -230}, size, ButtonStyle::Secondary)
        ->onClick.Add(w, &game::PauseWindow::ReturnTitle);
}

void AddLooseWindow(engine::Transform* canvas) {
    engine::RectTransform* panel = nullptr;
    auto* w = AddWindow<game::LooseWindow>(canvas, "LooseWindow", {860, 740}, {}, panel);
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", "LooseTitle", {0, 295}, {700, 100}, 72);
    engine::Text* best = AddLabel(p, "NewBest", "NewBest", {0, 228}, {700, 50}, 40, palette::Accent);
    auto* pulse = best->gameObject().AddComponent<engine::Animator>();
    // Unscaled time keeps the badge pulsing even when the game's time is stopped.
    pulse->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    pulse->AddState("Pulse", {0.9f,
                              true,
                              [](engine::GameObject& g, float t) {
                                  // The scale swings from 1.07 at t = 0.25 to 0.93 at t = 0.75. It
                                  // is 1 at both t = 0 and t = 1, so a repeat joins without a
                                  // jump.
                                  float s = 1 + 0.07f * std::sin(t * 2 * std::numbers::pi_v<float>);
                                  g.transform().SetLocalScale({s, s});
                              },
                              {}});
    pulse->SetDefaultState("Pulse");
    w->score = AddText(p, "Score", "", {0, 175}, {700, 80}, 58);
    w->highscore = AddText(p, "Highscore", "", {0, 100}, {700, 60}, 42, palette::InkSoft);
    const Vec2 size{520, 100};
    AddButton(p, "Restart", "Restart", {0, -25}, size)->onClick.Add(w, &game::LooseWindow::RestartGame);
    AddButton(p, "Settings", "Settings", {0, -145}, size, ButtonStyle::Secondary)
        ->onClick.Add(w, &game::LooseWindow::Settings);
    AddButton(p, "ReturnTitle", "ReturnTitle", {0, -265}, size, ButtonStyle::Secondary)
        ->onClick.Add(w, &game::LooseWindow::ReturnTitle);
    // Both references are set as soon as the link is added, because its Start already hides
    // NewBest.
    auto* link = w->gameObject().AddComponent<LooseEventLink>();
    link->Window = w;
    link->NewBest = &best->gameObject();
}

}  // namespace

// The field layouts must be in the scene before this call: only those found here learn of the
// pause button to keep clear of.
void BuildMainPopups(engine::Scene& scene) {
    RegisterStrings();
    // The pause button is a control of the play field: it lies under every dialog's dim (the
    // popups' and the reward chest's), not over it.
    engine::RectTransform* controls = AddCanvas("FieldControlsCanvas", FieldControlsLayer);
    engine::Button* pause = AddTopPauseButton(&controls->transform());
    engine::RectTransform* canvas = AddCanvas("PopupCanvas", 0);
    engine::Transform* c = &canvas->transform();
    pause->onClick.Add(pause, pause, [] {
        if (auto* popups = game::PopupController::Instance()) popups->SetActive(true, {PopupType::Pause});
    });
    // The field's panels keep clear of it.
    for (auto* layout : scene.FindObjectsOfType<FieldLayout>())
        layout->Pause = pause->gameObject().GetComponent<engine::RectTransform>();
    AddPauseWindow(c);
    AddLooseWindow(c);
    AddSettingsWindow(c, false);
    AddTutorialWindow(c, true);
}

}  // namespace content
