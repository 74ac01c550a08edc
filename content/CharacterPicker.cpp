/*
 * Builds the character picker out of UI objects and hands it to components that keep it current.
 * The arrow buttons and the input actions drive the selection component, whose animator fades the
 * controls that change the character. A second component on the same root looks up the first
 * character the profile lacks and shows or hides a card for it. The selection component and the
 * locked card both read the same shared character list. Components are added before the code that
 * wires them together, since the wiring holds pointers to them.
 */
#include "content/CharacterPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <cairo.h>

#include "content/Characters.h"
#include "content/OrbArt.h"
#include "content/Strings.h"
#include "content/UiKit.h"
#include "engine/render/Animator.h"
#include "engine/render/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LocalizedText.h"
#include "game/playfield/CharacterSelect.h"
#include "game/settings/ProfileController.h"

namespace content {
namespace {

using namespace ui;

// "Has Multiple" shows the controls that change the character, fading them in or out.
void WireSelector(engine::Animator& animator, engine::GameObject& controls) {
    // The lambda below is copied into animator states that outlive this call, so it captures a
    // reference it can test rather than the plain `controls` parameter.
    engine::Ref<engine::GameObject> target = &controls;
    auto show = [target](float shown) {
        if (!target) return;  // the controls may leave with their scene before the clip ends
        auto* group = target->GetComponent<engine::CanvasGroup>();
        group->alpha = shown;
        // Buttons react only past the middle of the fade: at 0.5 exactly they are still off, so a
        // barely visible arrow cannot be clicked.
        group->interactable = shown > 0.5f;
        group->blocksRaycasts = shown > 0.5f;
    };
    // Unscaled time lets the fade finish even while the game's time scale is zero.
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    animator.AddState("Single", {0, false, [show](engine::GameObject&, float) { show(0); }, {}});
    animator.AddState("Multiple", {0, false, [show](engine::GameObject&, float) { show(1); }, {}});
    animator.AddState("Appearing", {0.3f, false, [show](engine::GameObject&, float t) { show(t); }, {}});
    using C = engine::Animator::Condition;
    // The way in goes through the fade: Single to Appearing once the flag is true, then on to
    // Multiple when the 0.3 s clip has ended, with no condition of its own. The way out has no
    // fade and cuts straight to Single.
    animator.AddTransition({"Single", "Appearing", {C{"Has Multiple", false, true}}, false});
    animator.AddTransition({"Appearing", "Multiple", {}, true});
    animator.AddTransition({"", "Single", {C{"Has Multiple", false, false}}, false});
    animator.SetDefaultState("Single");
}

using SpritePtr = std::shared_ptr<const engine::Sprite>;

// The character's picture in one flat dark colour, its outline kept: who is still to be found.
SpritePtr Silhouette(const engine::Sprite& picture) {
    // Works on a copy of the pixels, so the character's own picture stays as it was. Pixels are
    // ARGB with the colour already multiplied by alpha, hence each channel is scaled by `a`: a
    // channel of 0.2 at alpha 128 gives 25.6, rounded to 26. Clear pixels become 0, and soft edges
    // stay soft.
    const engine::Color ink = palette::Ink;
    std::vector<uint32_t> pixels = picture.pixels();
    for (uint32_t& p : pixels) {
        uint32_t a = p >> 24;
        auto channel = [a](float c) { return static_cast<uint32_t>(std::lround(c * static_cast<float>(a))); };
        p = a << 24 | channel(ink.r) << 16 | channel(ink.g) << 8 | channel(ink.b);
    }
    // Size, scale and pivot are carried over, so the silhouette covers the same area as the
    // picture it came from.
    return engine::Sprite::FromPixels(picture.width(), picture.height(), picture.pixelsPerUnit(), std::move(pixels),
                                      picture.pivot());
}

// A small padlock on the silhouette.
const SpritePtr& Padlock() {
    // Drawn on the first call and shared afterwards. The shackle comes first, an arch over the top
    // from x 19 to 45 with two short legs down to y 32; the body starts at y 30 and hides their
    // ends.
    static const SpritePtr s = engine::Sprite::Draw(64, 64, 1, [](cairo_t* cr, int, int) {
        cairo_set_line_width(cr, 7);
        art::SetColor(cr, palette::Focus);
        cairo_arc(cr, 32, 26, 13, 3.14159265358979323846, 0);
        cairo_line_to(cr, 45, 32);
        cairo_move_to(cr, 19, 26);
        cairo_line_to(cr, 19, 32);
        cairo_stroke(cr);
        art::RoundedRectangle(cr, 10, 30, 44, 30, 7);
        art::SetColor(cr, palette::Focus);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 3);
        art::SetColor(cr, palette::Ink);
        cairo_stroke(cr);
        // The keyhole, a circle and a slot, is filled with the ink still set from the outline.
        cairo_arc(cr, 32, 42, 4.5, 0, 2 * 3.14159265358979323846);
        cairo_fill(cr);
        cairo_rectangle(cr, 30, 44, 4, 9);
        cairo_fill(cr);
    });
    return s;
}

// Shows, below the picker's card, the first character the profile has not unlocked yet: its
// silhouette with a padlock and what unlocks it. It is a picture and a text, nothing to pick;
// the picker itself offers the unlocked characters only. Read each frame from the profile,
// which the title screen never changes, so the row simply stays as it is.
class LockedCharacter final : public engine::Component {
public:
    engine::Ref<engine::GameObject> Row;
    engine::Ref<engine::Image> Picture;
    engine::Ref<engine::Text> Hint;

    void Update() override {
        auto* profile = game::ProfileController::Instance();
        game::CharacterRef locked;
        // The first missing character in display order wins. Without a profile nothing counts as
        // locked, so the row is hidden rather than showing a guess.
        for (const game::CharacterRef& c : Characters())
            if (profile && !profile->Characters().Contains(c->Flag)) {
                locked = c;
                break;
            }
        engine::GameObject* row = Row.Get();
        if (!row) return;
        if (row->activeSelf() != (locked != nullptr)) row->SetActive(locked != nullptr);
        // The silhouette is built pixel by pixel, so it is made again only when another character
        // becomes the locked one.
        if (!locked || locked == shown_) return;
        shown_ = locked;
        if (auto* picture = Picture.Get()) picture->sprite = Silhouette(*locked->Default);
        // The text key is built from the name: a character named EvilZandri needs an entry
        // UnlockEvilZandri in the string table.
        if (auto* hint = Hint.Get())
            if (auto* text = hint->gameObject().GetComponent<engine::LocalizedText>())
                text->String.SetReference(StringTable, "Unlock" + locked->Name);
    }

private:
    game::CharacterRef shown_;
};

// The picker's panel ends 210 units below the root's centre and this card spans 218 to 294 below
// it, leaving a gap of 8.
void AddLockedCharacter(engine::Transform* picker) {
    // A slim card just below the picker's own, as wide as it, and above the title screen's
    // lower corner orbs.
    engine::RectTransform* row = AddPanel(picker, "Locked", {0, -256}, {400, 76});
    engine::Transform* r = &row->transform();
    engine::RectTransform* pictureRect = engine::CreateUiObject("Silhouette", r);
    pictureRect->SetAnchored({0.5f, 0.5f}, {-150, 2}, {72, 72});
    auto* picture = pictureRect->gameObject().AddComponent<engine::Image>();
    picture->raycastTarget = false;
    engine::RectTransform* lockRect = engine::CreateUiObject("Padlock", &pictureRect->transform());
    lockRect->SetAnchored({0.5f, 0.5f}, {24, -22}, {32, 32});
    auto* lock = lockRect->gameObject().AddComponent<engine::Image>();
    lock->sprite = Padlock();
    lock->raycastTarget = false;
    engine::Text* hint = AddLabel(r, "Hint", "UnlockEvilZandri", {38, 0}, {300, 70}, 24, palette::InkSoft,
                                  engine::Text::HorizontalAlign::Left);
    // The component sits on the picker, not on the row, so hiding the row does not stop the update
    // that has to show it again.
    auto* locked = picker->gameObject().AddComponent<LockedCharacter>();
    locked->Row = &row->gameObject();
    locked->Picture = picture;
    locked->Hint = hint;
    row->gameObject().SetActive(false);
}

}  // namespace

void AddCharacterPicker(engine::Transform* canvas, engine::Vec2 center) {
    engine::RectTransform* root = engine::CreateUiObject("CharacterSelect", canvas);
    root->SetAnchored({0.5f, 0.5f}, center, {620, 470});
    engine::Transform* r = &root->transform();
    AddPanel(r, "Panel", {0, 10}, {400, 440});
    engine::RectTransform* pictureRect = engine::CreateUiObject("Picture", r);
    pictureRect->SetAnchored({0.5f, 0.5f}, {0, 60}, {300, 300});
    auto* picture = pictureRect->gameObject().AddComponent<engine::Image>();
    picture->raycastTarget = false;
    engine::Text* name = AddRuledText(r, "Name", {0, -130}, {380, 60}, 46);

    engine::RectTransform* controls = engine::CreateUiObject("Controls", r);
    controls->Stretch();
    // The fade lambda uses this group without a null check, so it must stay on the controls
    // object.
    controls->gameObject().AddComponent<engine::CanvasGroup>();
    engine::Transform* c = &controls->transform();
    engine::Button* left = AddArrowButton(c, "SwapLeft", {-262, 40}, false);
    engine::Button* right = AddArrowButton(c, "SwapRight", {262, 40}, true);
    // This hint lies in the same band as the locked card. They do not meet while there are two
    // characters, because the controls need both unlocked and the card needs one locked; a third
    // character would need a new layout.
    AddLabel(c, "Hint", "SwapHint", {0, -245}, {600, 44}, 28, palette::InkSoft);

    auto* select = root->gameObject().AddComponent<game::CharacterSelect>();
    select->Renderer = picture;
    select->NameText = name;
    select->Npcs = Characters();
    auto* selector = root->gameObject().AddComponent<engine::Animator>();
    WireSelector(*selector, controls->gameObject());
    select->Selector = selector;
    left->onClick.Add(select, &game::CharacterSelect::SwapLeftButton);
    right->onClick.Add(select, &game::CharacterSelect::SwapRightButton);
    select->SwapRight.AddKey(SDL_SCANCODE_E).AddGamepadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    select->SwapLeft.AddKey(SDL_SCANCODE_Q).AddGamepadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    AddLockedCharacter(r);
}

}  // namespace content
