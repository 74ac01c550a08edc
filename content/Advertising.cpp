/*
 * Builds the advertising interface in code: small helpers make canvases, backdrops and frames, and
 * the builders fill them with labels and buttons for the game components that drive them. Some
 * components get their widgets through fields, while others are left to the object tree, so object
 * names matter as much as pointers. Dialogs, pages and chest panels start inactive.
 * AddRewardChestManager must run before AddRewardTools, which puts both chest panels into the
 * manager it is given. Sorting orders rise from the tools (-1) through the privacy pages (30) and
 * the dialogs (40) to the simulated host (90).
 */
#include "content/Advertising.h"

#include <cmath>
#include <memory>
#include <string>

#include "content/Strings.h"
#include "content/UiKit.h"
#include "engine/platform/AndroidHost.h"
#include "engine/render/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Scrollbar.h"
#include "game/ads/ADButton.h"
#include "game/ads/AdEmpty.h"
#include "game/ads/AdModuleManager.h"
#include "game/ads/ChestPanel.h"
#include "game/ads/DesktopHostView.h"
#include "game/ads/ExtraInfoModule.h"
#include "game/playfield/FruitsController.h"

namespace content {
namespace {

using namespace ui;
using engine::Color;
using engine::Vec2;

constexpr Color Gold = Color::Hex(0xFFC23A);
constexpr Color ChestWood = Color::Hex(0xB8743A);
constexpr Color ChestDark = Color::Hex(0x7A4A22);

// A canvas under a persistent controller's object, over the scenes' own canvases.
engine::RectTransform* AddChildCanvas(engine::GameObject& owner, const std::string& name, int sortingOrder) {
    engine::RectTransform* rt = engine::CreateUiObject(name, &owner.transform());
    // Canvas and raycaster each hold their own sorting order, so the two are set together; with
    // different numbers, the canvas seen on top might not be the one that gets the press.
    rt->gameObject().AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    rt->gameObject().AddComponent<engine::GraphicRaycaster>()->sortingOrder = sortingOrder;
    return rt;
}

// A dimmed full-screen backdrop that takes every press meant for what lies beneath.
void AddBackdrop(engine::Transform* parent) {
    engine::RectTransform* rt = engine::CreateUiObject("Backdrop", parent);
    rt->Stretch({-2000, -2000}, {-2000, -2000});
    rt->gameObject().AddComponent<engine::Image>()->color = palette::Backdrop;
}

// With withText false, the label is named "Text" and shows textKey; with true, textKey is ignored
// and the label is named "Text_Dialog" and starts empty. The backdrop is added before the frame,
// so the frame and the buttons lie over it.
engine::GameObject* AddDialog(engine::Transform* parent, const std::string& name, const std::string& titleKey,
                              const std::string& textKey, bool withText) {
    engine::RectTransform* root = engine::CreateUiObject(name, parent);
    root->Stretch();
    AddBackdrop(&root->transform());
    engine::RectTransform* panel = AddPanel(&root->transform(), "Frame", {0, 0}, {880, 560});
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", titleKey, {0, 185}, {760, 90}, 60);
    // The reward dialog's text is the offer's own (AdEmpty sets it); the loop dialog's is fixed.
    AddLabel(&root->transform(), withText ? "Text_Dialog" : "Text", withText ? "" : textKey, {0, 40}, {760, 150}, 44,
             palette::InkSoft);
    // The buttons, like the text, hang from the dialog's root and not from the frame. The frame is
    // centred on the stretched root, so offsets mean the same in both.
    AddButton(&root->transform(), "Button_Yes", "WatchVideo", {180, -160}, {340, 100});
    AddButton(&root->transform(), "Button_No", "NoThanks", {-180, -160}, {340, 100}, ButtonStyle::Secondary);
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
        engine::RectTransform* frame = AddPanel(&page->transform(), "Frame", {0, 0}, size);
        page->gameObject().SetActive(false);
        // Callers need both: the document buttons attach to the page itself, the labels and the
        // closing button to its frame.
        return std::pair{page, &frame->transform()};
    };

    auto [menu, m] = addPage("ExtraInfoPanel", {980, 760});
    AddLabel(m, "Title", "PrivacyTitle", {0, 280}, {860, 90}, 62);
    AddLabel(m, "Intro", "PrivacyIntro", {0, 200}, {860, 60}, 32, palette::InkSoft);
    // Paired with Documents by index, so both lists must keep the same length and order; the loop
    // below is bounded by Documents alone. Rows go down in steps of 125: y is 90, -35 and -160 for
    // i = 0, 1 and 2.
    const char* keys[] = {"PermissionList", "PersonalInfo", "InfoList"};
    for (size_t i = 0; i < game::ExtraInfoModule::Documents.size(); ++i)
        AddButton(&menu->transform(), std::string(game::ExtraInfoModule::Documents[i].Button), keys[i],
                  {0, 90.0f - 125.0f * static_cast<float>(i)}, {680, 100}, ButtonStyle::Secondary);
    engine::Button* closeMenu = AddButton(m, "Close", "Close", {0, -290}, {380, 100});

    auto [reader, r] = addPage("ShowInfoPanel", {1500, 940});
    engine::Text* content = AddText(r, "Content", "", {-20, 40}, {1340, 740}, 34, palette::Ink,
                                    engine::Text::HorizontalAlign::Left);
    content->verticalAlignment = engine::Text::VerticalAlign::Top;
    // A document longer than the 740-unit box keeps its text size of 34 and runs on past the box,
    // which is what gives the scrollbar something to do.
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
    // With the direction from bottom to top, 1 is the upper end, so the bar starts at the
    // beginning of the document. Setting it without notifying keeps listeners from taking this for
    // a scroll.
    bar->SetValueWithoutNotify(1);
    engine::Button* closeReader = AddButton(r, "Back", "Back", {0, -400}, {380, 96});

    // The fields are filled only after AddComponent returns, so nothing the module runs during
    // that call can rely on them.
    auto* module = root->AddComponent<game::ExtraInfoModule>();
    module->btnCloseExtraInfoPanel = closeMenu;
    module->btnCloseShowInfoPanel = closeReader;
    module->txtContent = content;
    module->sbContentScrollbar = bar;
}

void AddSimulatedHost(engine::Scene& scene) {
    // The cast gives null both when there is no shared host and when the host is of another type;
    // in either case no object is created.
    auto host = std::dynamic_pointer_cast<game::DesktopHost>(engine::HostBridge::SharedHost());
    if (!host) return;
    engine::GameObject* root = scene.CreateObject("DesktopHost");
    engine::RectTransform* canvas = AddChildCanvas(*root, "HostCanvas", 90);
    engine::RectTransform* shown = engine::CreateUiObject("Advertisement", &canvas->transform());
    shown->Stretch();
    AddBackdrop(&shown->transform());
    engine::RectTransform* panel = AddPanel(&shown->transform(), "Frame", {0, 0}, {1100, 640}, Color::Hex(0x2E2640));
    engine::Transform* p = &panel->transform();
    AddText(p, "Badge", "AD", {-470, 250}, {110, 60}, 40, Gold);
    // The view sits on the root object, while Panel is the child that gets hidden. Hiding the
    // advertisement therefore leaves the view's own object active, able to show it again.
    auto* view = root->AddComponent<game::DesktopHostView>();
    view->Host = host;
    view->Panel = &shown->gameObject();
    view->Kind = AddText(p, "Kind", "", {0, 120}, {960, 120}, 56, Color{1, 1, 1, 1});
    view->Remaining = AddText(p, "Remaining", "", {0, -10}, {600, 90}, 72, Gold);
    AddLabel(p, "Note", "SimulatedHost", {0, -110}, {960, 60}, 30, Color::Hex(0xCFC4DD));
    engine::Image* progressTrack = Rounded(AddImage(p, "ProgressTrack", {0, -200}, {880, 26}, Color::Hex(0x4A3F5E)), 13);
    engine::Image* progress = AddImage(&progressTrack->transform(), "Progress", {0, 0}, {880, 26}, Gold);
    // A filled image keeps its full 880 units and draws only a share of them, so the bar moves by
    // a fraction: a fillAmount of 0.5 shows 440 units.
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
    // Positions count from the frame's centre, so rows tied to an edge are derived from half the
    // height. At 760 high, top is 380, the title sits at 300 and the open button at -290; at 980
    // they move to 410 and -400. The chest and the bar stay put.
    float top = size.y / 2;
    AddLabel(p, "Title", "ChestTitle", {0, top - 80}, {size.x - 80, 90}, 60);
    AddLabel(p, "Hint", "ChestHint", {0, top - 150}, {size.x - 80, 50}, 30, palette::InkSoft);
    auto* chest = root->gameObject().AddComponent<Nerith::AdModule::ChestPanel>();
    chest->chestAnim = AddChest(p, {0, 20});
    engine::Image* track = Rounded(AddImage(p, "ProgressTrack", {0, -160}, {size.x - 160, 34}, palette::Secondary), 17);
    engine::Image* bar = AddImage(&track->transform(), "Progress", {0, 0}, {size.x - 160, 34}, Gold);
    bar->type = engine::Image::Type::Filled;
    bar->fillAmount = 0;
    chest->progressBar = bar;
    chest->openChestButton = AddButton(p, "OpenChest", "ChestTap", {0, -top + 90}, {460, 100});

    // Added after the chest and the bar, so it covers both when shown. It reaches down to -210,
    // which leaves the open button visible below it: even in the 760-high frame that button's
    // upper edge is at -240.
    engine::RectTransform* tip = AddPanel(p, "TipRewardPanel", {0, 0}, {size.x - 60, 420});
    AddLabel(&tip->transform(), "TipTitle", "ChestOpened", {0, 120}, {size.x - 120, 80}, 54);
    AddText(&tip->transform(), "RewardText", "", {0, 20}, {size.x - 120, 80}, 44, palette::Accent);
    chest->okButton = AddButton(&tip->transform(), "Ok", "ChestOk", {0, -120}, {340, 100});
    chest->TipRewardPanel = &tip->gameObject();
    tip->gameObject().SetActive(false);
    root->gameObject().SetActive(false);
    return chest;
}

// A tool button beside the jar: an orb picture over a label.
engine::Button* AddTool(engine::Transform* parent, const std::string& name, const std::string& key, Vec2 at,
                        int orbLevel) {
    engine::Button* b = AddButton(parent, name, key, at, {300, 92}, ButtonStyle::Light);
    // The orb must not be a raycast target, or it would catch presses meant for the button under
    // it.
    AddOrb(&b->transform(), orbLevel, {-112, 0}, 56)->raycastTarget = false;
    if (engine::Transform* label = b->transform().Find("Label")) {
        auto* rt = label->gameObject().GetComponent<engine::RectTransform>();
        // Makes room for the orb, which ends at -112 + 28 = -84; the label now starts at 30 - 100
        // = -70. A button without a child named "Label" is left as it is.
        rt->anchoredPosition = {30, 2};
        rt->sizeDelta = {200, 76};
    }
    return b;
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

void AddRewardTools(engine::Scene&, game::FruitsController& fruits, Nerith::AdModule::AdModuleManager& manager) {
    RegisterStrings();
    // Order -1 keeps the tools and the chest beneath the privacy pages, the dialogs and the
    // simulated host.
    engine::RectTransform* canvas = AddCanvas("RewardCanvas", -1);
    engine::Transform* c = &canvas->transform();

    engine::RectTransform* tools = engine::CreateUiObject("Tools", c);
    tools->Stretch();
    engine::Transform* t = &tools->transform();
    // Shuffling is free once its reward button (the lock over it) has been unlocked; each board
    // clearing asks for a video of its own.
    engine::Button* shuffle = AddTool(t, "ShuffleTool", "ToolShuffle", {-770, -230}, 5);
    shuffle->onClick.Add(&fruits, &game::FruitsController::ShuffleActive);
    // The lock is a child of the shuffle button with the same size and centre, so while it is
    // active it covers the button and takes its presses.
    engine::Button* lock = AddButton(&shuffle->transform(), "ShuffleLock", "ToolLocked", {0, 0}, {300, 92});
    auto* reward = lock->gameObject().AddComponent<game::ADButton>();
    reward->adKeyType = game::AdKeyType::ParentName;
    fruits.ADButtons.emplace_back(reward);
    // Tools are 92 high and placed 110 apart, which leaves a gap of 18 between them.
    AddTool(t, "CleanHalfTool", "ToolCleanHalf", {-770, -340}, 8)
        ->onClick.Add(&fruits, &game::FruitsController::CleanHalf);
    AddTool(t, "CleanLowTool", "ToolCleanLow", {-770, -450}, 2)
        ->onClick.Add(&fruits, &game::FruitsController::CleanLowLevelFruit);

    // Both shapes are built up front, one wide and one tall. They follow the tools on the same
    // canvas, so the backdrop of an open chest lies over the tool buttons.
    manager.chestPanel_H = AddChestPanel(c, "ChestPanel_H", {900, 760});
    manager.chestPanel_V = AddChestPanel(c, "ChestPanel_V", {760, 980});
}

}  // namespace content
