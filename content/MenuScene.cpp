#include "content/MenuScene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "content/CharacterPicker.h"
#include "content/SettingsPopup.h"
#include "content/Strings.h"
#include "content/TutorialPopup.h"
#include "content/UiKit.h"
#include "engine/platform/Localization.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LocalizedText.h"
#include "game/ads/ExtraInfoModule.h"
#include "game/scenes/CreditsWindow.h"
#include "game/scenes/HomeMenu.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/VersionText.h"

namespace content {
namespace {

using namespace ui;
using engine::Vec2;

// Places on the 1920 x 1080 canvas, from its lower left corner, as offsets from its centre.
constexpr Vec2 At(float x, float y) { return {x - 960, y - 540}; }

// The selected locale's own name, for the language button.
class LocaleName final : public engine::IVariable {
public:
    std::string Text() override {
        auto locale = engine::Localization::SelectedLocale();
        return locale ? locale->name : std::string();
    }
};

// Keeps the character picker, whole, in the room the menu leaves: above the title in an upright
// window tall enough for it, else to the right of the menu's column, shrunk when the window is
// narrow; when even that leaves it too small (a square window), the column moves left to make
// room. Sizes are the canvas's.
class BesideMenu final : public engine::Component {
public:
    // The menu's entries, which move as one column.
    std::vector<engine::Ref<engine::RectTransform>> Menu;

    // What the picker shows about its centre: the arrows at the sides (while hidden too, as they
    // come back with a second character), its card's top with its shadow, the locked row's foot.
    static constexpr float HalfWidth = 314, Top = 240, Bottom = -300;
    // The menu's column with its entries grown by the focus, the title's top (its rectangle's),
    // and the room kept to the window's edges and between the parts.
    static constexpr float MenuHalfWidth = 300, TitleTop = 420, Gap = 20;
    // The picker above the title keeps the size it was drawn for upright; beside the menu it is
    // shrunk no further than this before the column makes room.
    static constexpr float UprightScale = 0.65f, SmallestScale = 0.6f;

    void Update() override {
        auto* rect = gameObject().GetComponent<engine::RectTransform>();
        engine::RectTransform* canvas = rect ? rect->parentRect() : nullptr;
        if (!canvas) return;
        const Vec2 size = canvas->size();
        const float height = Top - Bottom, width = 2 * HalfWidth;
        float scale = 1, shift = 0;
        Vec2 at;
        const float above = size.y / 2 - TitleTop - 2 * Gap;
        if (size.x < size.y && above / height >= SmallestScale) {
            scale = std::min(UprightScale, above / height);
            at = {0, TitleTop + Gap + above / 2 - scale * (Top + Bottom) / 2};
        } else {
            // Beside the column: as large as the room allows, up to the size it is drawn for.
            const float room = size.x / 2 - MenuHalfWidth - 2 * Gap;
            scale = std::min(1.0f, room / width);
            if (scale < SmallestScale) {
                const float most = size.x / 2 - MenuHalfWidth - Gap;
                shift = std::min(most, SmallestScale * width - room);
                scale = std::min(1.0f, (room + shift) / width);
            }
            const float left = MenuHalfWidth - shift + Gap;
            at = {left + (size.x / 2 - Gap - left) / 2, -90};
        }
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->anchoredPosition = at;
        transform().SetLocalScale({scale, scale});
        for (auto& ref : Menu)
            if (engine::RectTransform* entry = ref.Get()) entry->anchoredPosition.x = -shift;
    }
};

// Hides a decoration orb while it would lie over the letters of the texts it names or over the
// panels (a narrow window brings the corners' orbs in towards the title; a portrait one puts the
// character picker among them) and shows it again once there is room.
class ClearOf final : public engine::Component {
public:
    std::vector<engine::Ref<engine::Text>> Texts;
    std::vector<engine::Ref<engine::RectTransform>> Panels;

    void Update() override {
        auto* image = gameObject().GetComponent<engine::Image>();
        auto* rect = gameObject().GetComponent<engine::RectTransform>();
        if (!image || !rect) return;
        engine::Rect orb = rect->ScreenBounds();
        bool clear = true;
        for (const auto& ref : Texts) {
            engine::Text* text = ref.Get();
            if (!text || !text->isActiveAndEnabled()) continue;
            clear = clear && !Overlap(orb, Letters(*text));
        }
        for (const auto& ref : Panels) {
            engine::RectTransform* panel = ref.Get();
            // A panel faded out (the picker's arrows with one character to pick) is not there.
            if (!panel || !panel->gameObject().activeInHierarchy() ||
                engine::CanvasGroup::AlphaOf(panel->gameObject()) <= 0)
                continue;
            clear = clear && !Overlap(orb, panel->ScreenBounds());
        }
        if (image->enabled() != clear) image->SetEnabled(clear);
    }

private:
    // The screen rectangle the text's letters take: its one-line size about its rectangle's
    // centre, no larger than the rectangle.
    static engine::Rect Letters(const engine::Text& text) {
        engine::RectTransform* rect = text.rectTransform();
        engine::Rect box = rect->ScreenBounds();
        Vec2 local = rect->size();
        Vec2 ink = text.PreferredSize();
        float sx = local.x > 0 ? box.width / local.x : 0, sy = local.y > 0 ? box.height / local.y : 0;
        float w = std::min(box.width, ink.x * sx), h = std::min(box.height, ink.y * sy);
        Vec2 c = box.center();
        return {c.x - w / 2, c.y - h / 2, w, h};
    }
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
    }
};

void AddDecorations(engine::Transform* canvas, const std::vector<engine::Text*>& keepClear) {
    struct Deco {
        int level;
        Vec2 at;
        float size;
    };
    // Orbs of the merge chain resting along the lower corners and floating near the title.
    const Deco orbs[] = {
        {1, At(150, 120), 150},  {2, At(300, 95), 110},   {3, At(215, 250), 170}, {4, At(1860, 200), 120},
        {5, At(1530, 105), 100}, {7, At(1840, 820), 120}, {8, At(330, 860), 90},  {9, At(1600, 880), 110},
        {10, At(1480, 780), 60}, {6, At(430, 730), 56},
    };
    // Each keeps its place from the nearest corner, so a portrait or a wide window keeps them
    // in its corners rather than cut off or bunched in the middle.
    for (const Deco& d : orbs) {
        engine::Image* orb = AddOrb(canvas, d.level, d.at, d.size);
        Vec2 from{d.at.x + 960, d.at.y + 540};
        Vec2 corner{from.x < 960 ? 0.0f : 1.0f, from.y < 540 ? 0.0f : 1.0f};
        orb->rectTransform()->SetAnchored(corner, from - Vec2{corner.x * 1920, corner.y * 1080}, {d.size, d.size});
        // The upper ones float near the title and keep clear of its letters; every one keeps
        // clear of the picker's cards (added with the picker).
        auto* clear = orb->gameObject().AddComponent<ClearOf>();
        if (corner.y == 1)
            for (engine::Text* t : keepClear) clear->Texts.emplace_back(t);
    }
}

void AddCreditsWindow(engine::Transform* canvas) {
    engine::RectTransform* panel = nullptr;
    auto* w = AddWindow<game::CreditsWindow>(canvas, "CreditsWindow", {1440, 900}, {}, panel);
    engine::Transform* p = &panel->transform();
    AddLabel(p, "Title", "CreditsTitle", {0, 370}, {1000, 90}, 66);
    AddLabel(p, "Intro", "CreditsIntro", {0, 285}, {1300, 60}, 34, palette::InkSoft);
    using Link = void (game::CreditsWindow::*)();
    const Link links[] = {
        &game::CreditsWindow::OpenSdl,  &game::CreditsWindow::OpenBox2D,   &game::CreditsWindow::OpenCairo,
        &game::CreditsWindow::OpenJson, &game::CreditsWindow::OpenOpenSsl, &game::CreditsWindow::OpenRe2,
        &game::CreditsWindow::OpenFmt,  &game::CreditsWindow::OpenCli11,   &game::CreditsWindow::OpenWenQuanYi};
    for (size_t i = 0; i < game::CreditsWindow::Projects.size(); ++i) {
        const auto& project = game::CreditsWindow::Projects[i];
        size_t column = i % 3, row = i / 3;
        Vec2 at{-450.0f + 450.0f * static_cast<float>(column), 160.0f - 160.0f * static_cast<float>(row)};
        engine::Button* b = AddButton(p, std::string(project.Name), "", at, {410, 96}, ButtonStyle::Secondary);
        // Project names are the same in every language.
        b->gameObject().GetComponentInChildren<engine::Text>()->text = std::string(project.Name);
        b->onClick.Add(w, links[i]);
        std::string url(project.Url);
        AddText(p, "Url", url.substr(url.find("//") + 2), at + Vec2{0, -70}, {420, 36}, 24, palette::InkSoft);
    }
    engine::Button* close = AddButton(p, "Close", "Close", {0, -360}, {380, 100});
    close->onClick.Add(w, &game::CreditsWindow::Close);
    close->cancels = true;
}

// The title with a warm offset copy beneath it, drawn over the decorations, which it returns.
engine::RectTransform* AddTitle(engine::Transform* c) {
    // No wider than a portrait screen.
    engine::RectTransform* decorations = engine::CreateUiObject("Decorations", c);
    decorations->Stretch();
    engine::Text* shadow =
        AddLabel(c, "TitleShadow", "Title", At(966, 852), {1000, 200}, 150, engine::Color::Hex(0xF4A584));
    engine::Text* title = AddLabel(c, "Title", "Title", At(960, 860), {1000, 200}, 150);
    engine::Text* subtitle = AddLabel(c, "Subtitle", "Subtitle", At(960, 735), {1000, 70}, 46, palette::InkSoft);
    AddDecorations(&decorations->transform(), {shadow, title, subtitle});
    return decorations;
}

// The column of entries, from Play down to Exit, and the privacy button in the corner.
void AddHomeMenu(engine::Transform* c) {
    engine::RectTransform* menuRoot = engine::CreateUiObject("HomeMenu", c);
    menuRoot->Stretch();
    auto* menu = menuRoot->gameObject().AddComponent<game::HomeMenu>();
    engine::Transform* m = &menuRoot->transform();
    const Vec2 size{560, 88};
    AddButton(m, "Play", "Play", At(960, 600), size)->onClick.Add(menu, &game::HomeMenu::PlayGame);
    // The tutorial again, whenever the player wants it (also after "do not show again").
    engine::Button* howTo = AddButton(m, "HowToPlay", "HowToPlay", At(960, 500), size, ButtonStyle::Light);
    static const int openTutorial = 0;
    howTo->onClick.Add(howTo, &openTutorial, [] {
        if (auto* popups = game::PopupController::Instance()) popups->SetActive(true, {game::PopupType::Tutorial});
    });
    AddButton(m, "Settings", "Settings", At(960, 400), size, ButtonStyle::Light)
        ->onClick.Add(menu, &game::HomeMenu::Settings);
    AddButton(m, "Credits", "Credits", At(960, 300), size, ButtonStyle::Light)
        ->onClick.Add(menu, &game::HomeMenu::Credits);
    engine::Button* language = AddButton(m, "Language", "Language", At(960, 200), size, ButtonStyle::Light);
    language->onClick.Add(menu, &game::HomeMenu::ChangeLanguage);
    static const int keepChoice = 0;
    language->onClick.Add(language, &keepChoice, [] { SaveChosenLanguage(); });
    language->gameObject().GetComponentInChildren<engine::LocalizedText>()->String.Add("language",
                                                                                       std::make_shared<LocaleName>());
    engine::Button* exit = AddButton(m, "Exit", "Exit", At(960, 100), size, ButtonStyle::Light);
    exit->onClick.Add(menu, &game::HomeMenu::ExitGame);
    // The privacy information panel lives for the whole run; the title screen opens it. It keeps
    // its place from the lower right corner, whatever the window's shape.
    engine::Button* privacy = AddButton(m, "Privacy", "Privacy", {}, {260, 76}, ButtonStyle::Light);
    privacy->onClick.Add(menu, menu, [] {
        if (auto* panel = game::ExtraInfoModule::Instance()) panel->ShowExtraInfoPanel();
    });
    privacy->gameObject().GetComponent<engine::RectTransform>()->SetAnchored({1, 0}, {-170, 60}, {260, 76});
    // Keys and pads reach it from the last entry, down or right, whichever way the window's
    // shape puts the corner; it leads back the same way.
    exit->navigation.mode = engine::Navigation::Mode::Explicit;
    exit->navigation.selectOnUp = language;
    exit->navigation.selectOnDown = privacy;
    exit->navigation.selectOnRight = privacy;
    privacy->navigation.mode = engine::Navigation::Mode::Explicit;
    privacy->navigation.selectOnUp = exit;
    privacy->navigation.selectOnLeft = exit;
}

// Beside the menu, so that moving through the menu's entries never lands on it; the
// decorations' orbs keep clear of it.
void AddPickerBesideMenu(engine::Transform* c, engine::RectTransform* decorations) {
    AddCharacterPicker(c, At(1596, 450));
    engine::Transform* picker = c->Find("CharacterSelect");
    if (!picker) return;
    auto* beside = picker->gameObject().AddComponent<BesideMenu>();
    for (const char* entry : {"Play", "HowToPlay", "Settings", "Credits", "Language", "Exit"})
        if (engine::Transform* t = c->Find(std::string("HomeMenu/") + entry))
            beside->Menu.emplace_back(t->gameObject().GetComponent<engine::RectTransform>());
    // What the picker shows: its card, its arrows while there is more than one to pick, and the
    // row of a character still locked.
    std::vector<engine::RectTransform*> shown;
    engine::Transform* controls = picker->Find("Controls");
    for (engine::Transform* t : {picker->Find("Panel"), controls ? controls->Find("SwapLeft") : nullptr,
                                 controls ? controls->Find("SwapRight") : nullptr, picker->Find("Locked")})
        if (t) shown.push_back(t->gameObject().GetComponent<engine::RectTransform>());
    for (engine::Transform* orb : decorations->transform().children())
        if (auto* clear = orb->gameObject().GetComponent<ClearOf>())
            for (engine::RectTransform* r : shown) clear->Panels.emplace_back(r);
}

}  // namespace

void BuildMenuContent(engine::Scene&) {
    RegisterStrings();
    engine::RectTransform* canvas = AddCanvas("MenuCanvas", 0);
    engine::Transform* c = &canvas->transform();
    AddBackground(c);
    engine::RectTransform* decorations = AddTitle(c);
    AddHomeMenu(c);
    AddPickerBesideMenu(c, decorations);
    // Below the menu, clear of the corners' orbs and buttons.
    engine::Text* version = AddText(c, "VersionText", {}, {0, 0}, {600, 34}, 22, palette::InkSoft);
    version->rectTransform()->SetAnchored({0.5f, 0}, {0, 12}, {600, 34}, {0.5f, 0});
    version->gameObject().AddComponent<game::VersionText>();

    AddSettingsWindow(c, true);
    AddCreditsWindow(c);
    AddTutorialWindow(c, false);
}

}  // namespace content
