#include "content/Advertising.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/FieldLayout.h"
#include "content/Strings.h"
#include "content/UiKit.h"
#include "engine/platform/AndroidHost.h"
#include "engine/platform/Localization.h"
#include "engine/render/Animator.h"
#include "engine/render/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "game/ads/ADButton.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/AdModuleManager.h"
#include "game/ads/ChestPanel.h"
#include "game/ads/DesktopHostView.h"
#include "game/ads/ExtraInfoModule.h"
#include "game/playfield/FruitsController.h"
#include "game/scenes/ModalPanel.h"
#include "game/scenes/PanelFocus.h"

namespace content {
namespace {

using namespace ui;
using engine::Color;
using engine::Vec2;

constexpr Color Gold = Color::Hex(0xFFC23A);
constexpr Color ChestWood = Color::Hex(0xB8743A);
constexpr Color ChestDark = Color::Hex(0x7A4A22);
// The privacy panel's buttons: one size (and so one text size) for each kind.
constexpr Vec2 kCloseButton{380, 100};
constexpr float kDocumentButtonText = 40;

// A canvas under a persistent controller's object, over the scenes' own canvases.
engine::RectTransform* AddChildCanvas(engine::GameObject& owner, const std::string& name, int sortingOrder) {
    engine::RectTransform* rt = engine::CreateUiObject(name, &owner.transform());
    // Canvas and raycaster each hold their own sorting order, so the two are set together; with
    // different numbers, the canvas seen on top might not be the one that gets the press.
    rt->gameObject().AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    rt->gameObject().AddComponent<engine::GraphicRaycaster>()->sortingOrder = sortingOrder;
    return rt;
}

// A dimmed full-screen backdrop that takes every press meant for what lies beneath, and keeps
// the pointer from the dropper while the panel is shown.
void AddBackdrop(engine::Transform* parent) {
    engine::RectTransform* rt = engine::CreateUiObject("Backdrop", parent);
    rt->Stretch({-2000, -2000}, {-2000, -2000});
    rt->gameObject().AddComponent<engine::Image>()->color = palette::Backdrop;
    rt->gameObject().AddComponent<game::ModalPanel>();
}

engine::GameObject* AddDialog(engine::Transform* parent, const std::string& name, const std::string& titleKey,
                              const std::string& textKey, bool withText) {
    engine::RectTransform* root = engine::CreateUiObject(name, parent);
    root->Stretch();
    AddBackdrop(&root->transform());
    engine::RectTransform* panel = AddPanel(&root->transform(), "Frame", {0, 0}, {880, 560});
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", titleKey, {0, 185}, {760, 90}, 60);
    // The reward dialog's text is the offer's own (AdEmpty sets it); the loop dialog's is fixed.
    if (withText)
        AddRuledText(&root->transform(), "Text_Dialog", {0, 40}, {760, 150}, 44, palette::InkSoft);
    else
        AddLabel(&root->transform(), "Text", textKey, {0, 40}, {760, 150}, 44, palette::InkSoft);
    AddButton(&root->transform(), "Button_Yes", "WatchVideo", {180, -160}, {340, 100});
    // Esc and Back decline the offer, as "No, thanks" does.
    AddButton(&root->transform(), "Button_No", "NoThanks", {-180, -160}, {340, 100}, ButtonStyle::Secondary)->cancels =
        true;
    root->gameObject().SetActive(false);
    return &root->gameObject();
}

void AddAdvertisingController(engine::Scene& scene) {
    engine::GameObject* root = scene.CreateObject("AdEmpty");
    engine::RectTransform* canvas = AddChildCanvas(*root, "CustomCanvas", 40);
    engine::RectTransform* panel = engine::CreateUiObject("Panel", &canvas->transform());
    panel->Stretch();
    AddDialog(&panel->transform(), "RewardDialog", "RewardDialogTitle", "", true);
    AddDialog(&panel->transform(), "LoopDialog", "LoopDialogTitle", "LoopDialogText", false);
    // AdEmpty is handed no pointers here: the tree below its object, with its names, is the only
    // link to the dialogs that this function sets up. Rename or move a dialog only together with
    // the code that uses it.
    root->AddComponent<game::AdEmpty>();
}

void AddPrivacyPanel(engine::Scene& scene) {
    engine::GameObject* root = scene.CreateObject("ExtraInfoModule");
    // The menu and the reader are the module's own children, where it looks them up.
    auto addPage = [&](const std::string& name, Vec2 size) {
        engine::RectTransform* page = engine::CreateUiObject(name, &root->transform());
        page->gameObject().AddComponent<engine::Canvas>()->sortingOrder = 30;
        page->gameObject().AddComponent<engine::GraphicRaycaster>()->sortingOrder = 30;
        AddBackdrop(&page->transform());
        // Keys and pads move the selection inside the page; its ring shows there.
        page->gameObject().AddComponent<game::PanelFocus>();
        engine::RectTransform* frame = AddPanel(&page->transform(), "Frame", {0, 0}, size);
        page->gameObject().SetActive(false);
        return std::pair{page, &frame->transform()};
    };

    auto [menu, m] = addPage("ExtraInfoPanel", {980, 760});
    AddLabel(m, "Title", "PrivacyTitle", {0, 280}, {860, 90}, 62);
    AddLabel(m, "Intro", "PrivacyIntro", {0, 200}, {860, 60}, 32, palette::InkSoft);
    const char* keys[] = {"PermissionList", "PersonalInfo", "InfoList"};
    // The document buttons share one text size, wide enough for the longest title in either
    // language, rather than each shrinking its own to fit.
    for (size_t i = 0; i < game::ExtraInfoModule::Documents.size(); ++i) {
        engine::Button* b =
            AddButton(&menu->transform(), std::string(game::ExtraInfoModule::Documents[i].Button), keys[i],
                      {0, 90.0f - 125.0f * static_cast<float>(i)}, {860, 100}, ButtonStyle::Secondary);
        b->gameObject().GetComponentInChildren<engine::Text>(true)->fontSize = kDocumentButtonText;
    }
    engine::Button* closeMenu = AddButton(m, "Close", "Close", {0, -290}, kCloseButton);
    closeMenu->cancels = true;

    auto [reader, r] = addPage("ShowInfoPanel", {1500, 940});
    engine::Text* content =
        AddText(r, "Content", "", {-20, 40}, {1340, 740}, 34, palette::Ink, engine::Text::HorizontalAlign::Left);
    content->verticalAlignment = engine::Text::VerticalAlign::Top;
    content->shrinkToFit = false;
    // The scrollbar: a track with a handle that shows how much of the document is in view.
    engine::Image* track = AddImage(r, "Scrollbar", {700, 40}, {26, 740}, palette::Secondary);
    engine::RectTransform* area = engine::CreateUiObject("SlidingArea", &track->transform());
    area->Stretch();
    engine::Image* handle = AddImage(&area->transform(), "Handle", {0, 0}, {26, 100}, palette::Accent);
    auto* bar = track->gameObject().AddComponent<engine::Scrollbar>();
    bar->handleRect = handle->gameObject().GetComponent<engine::RectTransform>();
    bar->targetGraphic = handle;
    bar->direction = engine::Scrollbar::Direction::BottomToTop;
    bar->SetValueWithoutNotify(1);
    // The wheel over the document moves its scrollbar.
    r->gameObject().AddComponent<engine::ScrollView>()->verticalScrollbar = bar;
    engine::Button* closeReader = AddButton(r, "Back", "Back", {0, -400}, kCloseButton);
    closeReader->cancels = true;

    auto* module = root->AddComponent<game::ExtraInfoModule>();
    module->btnCloseExtraInfoPanel = closeMenu;
    module->btnCloseShowInfoPanel = closeReader;
    module->txtContent = content;
    module->sbContentScrollbar = bar;
}

void AddSimulatedHost(engine::Scene& scene) {
    auto host = std::dynamic_pointer_cast<game::DesktopHost>(engine::HostBridge::SharedHost());
    if (!host) return;  // a real publisher's host draws its own advertisements
    engine::GameObject* root = scene.CreateObject("DesktopHost");
    engine::RectTransform* canvas = AddChildCanvas(*root, "HostCanvas", 90);
    engine::RectTransform* shown = engine::CreateUiObject("Advertisement", &canvas->transform());
    shown->Stretch();
    AddBackdrop(&shown->transform());
    engine::RectTransform* panel = AddPanel(&shown->transform(), "Frame", {0, 0}, {1100, 640}, Color::Hex(0x2E2640));
    engine::Transform* p = &panel->transform();
    AddText(p, "Badge", "AD", {-470, 250}, {110, 60}, 40, Gold);
    auto* view = root->AddComponent<game::DesktopHostView>();
    view->Host = host;
    view->Panel = &shown->gameObject();
    view->Kind = AddText(p, "Kind", "", {0, 120}, {960, 120}, 56, Color{1, 1, 1, 1});
    view->Remaining = AddText(p, "Remaining", "", {0, -10}, {600, 90}, 72, Gold);
    AddLabel(p, "Note", "SimulatedHost", {0, -110}, {960, 60}, 30, Color::Hex(0xCFC4DD));
    engine::Image* progressTrack =
        Rounded(AddImage(p, "ProgressTrack", {0, -200}, {880, 26}, Color::Hex(0x4A3F5E)), 13);
    engine::Image* progress = AddImage(&progressTrack->transform(), "Progress", {0, 0}, {880, 26}, Gold);
    progress->type = engine::Image::Type::Filled;
    progress->fillMethod = engine::Image::FillMethod::Horizontal;
    view->Progress = progress;
    view->CloseButton = AddButton(p, "Close", "CloseAd", {470, 245}, {120, 80}, ButtonStyle::Secondary);
    shown->gameObject().SetActive(false);
}

// The chest: a wooden box with a golden lid that wobbles, harder as the bar fills.
engine::Animator* AddChest(engine::Transform* parent, Vec2 center) {
    engine::RectTransform* chest = engine::CreateUiObject("Chest", parent);
    chest->SetAnchored({0.5f, 0.5f}, center, {300, 240});
    // The parts are added from back to front. The lid reaches down to y = 17 and the body up to
    // 40, so they overlap, and the lock (-47 to 23) comes last to lie across the seam.
    Rounded(AddImage(&chest->transform(), "Body", {0, -40}, {280, 160}, ChestWood), 26);
    Rounded(AddImage(&chest->transform(), "Band", {0, -40}, {280, 26}, ChestDark), 8);
    Rounded(AddImage(&chest->transform(), "Lid", {0, 62}, {300, 90}, Gold), 40);
    Rounded(AddImage(&chest->transform(), "Lock", {0, -12}, {56, 70}, Color::Hex(0xFFE8A3)), 16);
    auto* anim = chest->gameObject().AddComponent<engine::Animator>();
    // The angle depends on t alone: 0 at the start, 4 at t = 0.25, 0 at 0.5, -4 at 0.75 and 0
    // again at 1, so one swing joins the next without a jump.
    anim->AddState("Wobble", {0.8f, true, [](engine::GameObject& g, float t) {
                                  g.transform().SetLocalRotation(4.0f * std::sin(t * 6.2831853f));
                              }});
    anim->SetDefaultState("Wobble");
    return anim;
}

Nerith::AdModule::ChestPanel* AddChestPanel(engine::Transform* canvas, const std::string& name, Vec2 size) {
    engine::RectTransform* root = engine::CreateUiObject(name, canvas);
    root->Stretch();
    AddBackdrop(&root->transform());
    engine::RectTransform* panel = AddPanel(&root->transform(), "Frame", {0, 0}, size);
    engine::Transform* p = &panel->transform();
    float top = size.y / 2;
    AddLabel(p, "Title", "ChestTitle", {0, top - 80}, {size.x - 80, 90}, 60);
    AddLabel(p, "Hint", "ChestHint", {0, top - 150}, {size.x - 80, 50}, 30, palette::InkSoft);
    auto* chest = root->gameObject().AddComponent<Nerith::AdModule::ChestPanel>();
    root->gameObject().AddComponent<game::PanelFocus>();  // the ring on the selected button
    chest->chestAnim = AddChest(p, {0, 20});
    engine::Image* track = Rounded(AddImage(p, "ProgressTrack", {0, -160}, {size.x - 160, 34}, palette::Secondary), 17);
    engine::Image* bar = AddImage(&track->transform(), "Progress", {0, 0}, {size.x - 160, 34}, Gold);
    bar->type = engine::Image::Type::Filled;
    bar->fillAmount = 0;
    chest->progressBar = bar;
    chest->openChestButton = AddButton(p, "OpenChest", "ChestTap", {0, -top + 90}, {460, 100});

    engine::RectTransform* tip = AddPanel(p, "TipRewardPanel", {0, 0}, {size.x - 60, 420});
    AddLabel(&tip->transform(), "TipTitle", "ChestOpened", {0, 120}, {size.x - 120, 80}, 54);
    AddRuledText(&tip->transform(), "RewardText", {0, 20}, {size.x - 120, 80}, 44, palette::Accent);
    chest->okButton = AddButton(&tip->transform(), "Ok", "ChestOk", {0, -120}, {340, 100});
    chest->TipRewardPanel = &tip->gameObject();
    tip->gameObject().SetActive(false);
    root->gameObject().SetActive(false);
    return chest;
}

// A tool button beside the jar: an orb picture over a label. It stands in a slot of its own,
// which the field's layout places and scales (the button's own scale is its focus's).
constexpr Vec2 kToolSize{300, 92};
engine::Button* AddTool(engine::Transform* parent, const std::string& name, const std::string& key, Vec2 at,
                        int orbLevel) {
    engine::RectTransform* slot = engine::CreateUiObject(name + "Slot", parent);
    slot->SetAnchored({0.5f, 0.5f}, at, kToolSize);
    engine::Button* b = AddButton(&slot->transform(), name, key, {0, 0}, kToolSize, ButtonStyle::Light);
    AddOrb(&b->transform(), orbLevel, {-112, 0}, 56)->raycastTarget = false;
    // The label takes the button from just right of the orb to its rounded end.
    if (engine::Transform* label = b->transform().Find("Label")) {
        auto* rt = label->gameObject().GetComponent<engine::RectTransform>();
        rt->anchoredPosition = {32, 2};
        rt->sizeDelta = {216, 76};
    }
    return b;
}

// The tools' labels, and the lock's over the shuffle tool, read at one text size at every shape
// and in every language: the largest at which the longest of them, in either language, stands
// on one line in its own button. Each shrinking its own to fit would set "Clear small" smaller
// than "Clear half".
void ShareToolTextSize(const std::vector<engine::Text*>& labels) {
    // The font's widths grow with the size, the pixels' rounding aside; this keeps clear of it.
    constexpr float Slack = 0.95f, Measured = 100;
    float size = kToolSize.y * 0.46f;  // the buttons' own size, where every label fits
    for (engine::Text* label : labels) {
        auto* localized = label->gameObject().GetComponent<engine::LocalizedText>();
        if (!localized) continue;
        const float room = label->rectTransform()->sizeDelta.x * Slack;
        for (const engine::Locale& locale : engine::Localization::AvailableLocales()) {
            auto text = engine::Localization::GetEntry(StringTable, localized->String.key(), locale.code);
            if (!text) continue;
            const float width = engine::Font::Measure(*text, static_cast<int>(Measured)).x;
            if (width > 0) size = std::min(size, Measured * room / width);
        }
    }
    for (engine::Text* label : labels) label->fontSize = size;
}

}  // namespace

void AddAdvertisingControllers(engine::Scene& scene) {
    // Labels are made from string keys, so the strings are registered first. AddRewardTools
    // registers them again, so the call has to bear repetition.
    RegisterStrings();
    AddAdvertisingController(scene);
    AddPrivacyPanel(scene);
    AddSimulatedHost(scene);
}

Nerith::AdModule::AdModuleManager* AddRewardChestManager(engine::Scene& scene) {
    auto* manager = scene.CreateObject("AdModuleManager")->AddComponent<Nerith::AdModule::AdModuleManager>();
    // The chest shows once per installation, and only while the host enables advertising.
    manager->showChestOnlyOnce = true;
    manager->activeByEnableAD = true;
    return manager;
}

void AddRewardTools(engine::Scene& scene, game::FruitsController& fruits, Nerith::AdModule::AdModuleManager& manager) {
    RegisterStrings();
    engine::RectTransform* canvas = AddCanvas("RewardCanvas", -1);
    engine::Transform* c = &canvas->transform();

    engine::RectTransform* tools = engine::CreateUiObject("Tools", c);
    tools->Stretch();
    engine::Transform* t = &tools->transform();
    // Shuffling is free once its reward button (the lock over it) has been unlocked; each board
    // clearing asks for a video of its own. The places are those of a 16:9 screen; the field's
    // layout moves the tools for every shape.
    engine::Button* shuffle = AddTool(t, "ShuffleTool", "ToolShuffle", {-770, -230}, 5);
    shuffle->onClick.Add(&fruits, &game::FruitsController::ShuffleActive);
    engine::Button* lock = AddButton(&shuffle->transform(), "ShuffleLock", "ToolLocked", {0, 0}, kToolSize);
    auto* reward = lock->gameObject().AddComponent<game::ADButton>();
    reward->adKeyType = game::AdKeyType::ParentName;
    fruits.ADButtons.emplace_back(reward);
    engine::Button* cleanHalf = AddTool(t, "CleanHalfTool", "ToolCleanHalf", {-770, -340}, 8);
    cleanHalf->onClick.Add(&fruits, &game::FruitsController::CleanHalf);
    engine::Button* cleanLow = AddTool(t, "CleanLowTool", "ToolCleanLow", {-770, -450}, 2);
    cleanLow->onClick.Add(&fruits, &game::FruitsController::CleanLowLevelFruit);
    std::vector<engine::Text*> labels;
    for (engine::Button* b : {shuffle, lock, cleanHalf, cleanLow})
        if (engine::Transform* label = b->transform().Find("Label"))
            labels.push_back(label->gameObject().GetComponent<engine::Text>());
    ShareToolTextSize(labels);
    for (auto* layout : scene.FindObjectsOfType<FieldLayout>())
        for (engine::Button* tool : {shuffle, cleanHalf, cleanLow})
            layout->Tools.emplace_back(tool->transform().parent()->gameObject().GetComponent<engine::RectTransform>());

    manager.chestPanel_H = AddChestPanel(c, "ChestPanel_H", {900, 760});
    manager.chestPanel_V = AddChestPanel(c, "ChestPanel_V", {760, 980});
}

}  // namespace content
