/*
 * Builds the two playable characters, each with its pictures drawn from a colour look and its own
 * theme music. The records sit in function-level statics, so the drawing happens on the first
 * request and later calls return the same shared pointer.
 */
#include "content/Characters.h"

#include <memory>

#include "content/FieldArt.h"
#include "content/PlayField.h"
#include "content/Sounds.h"

namespace content {
namespace {

// Both poses, the bar, the wheel and the orbs are drawn from the same look, so changing a colour
// or the evil flag changes all of a character's pictures together.
game::CharacterRef Make(game::CharacterFlag flag, const char* name, const art::CharacterLook& look,
                        engine::AudioClipRef music) {
    auto c = std::make_shared<game::Character>();
    c->Flag = flag;
    c->Name = name;
    c->Default = art::Character(look, art::Pose::Default);
    c->Alternate = art::Character(look, art::Pose::Alternate);
    c->ChargeBar = art::ChargeBar(look, PlayFieldLayout::BarLength, PlayFieldLayout::BarThickness);
    c->CombinationWheel = art::CombinationWheel(look, PlayFieldLayout::WheelDiameter);
    c->SpecialOrbDefault = art::SpecialOrb(look, PlayFieldLayout::SpecialOrbDiameter, false);
    c->SpecialOrbAlternate = art::SpecialOrb(look, PlayFieldLayout::SpecialOrbDiameter, true);
    c->BackgroundMusic = std::move(music);
    return c;
}

}  // namespace

game::CharacterRef Zandri() {
    static game::CharacterRef c =
        Make(game::CharacterFlag::Zandri, "Zandri", {engine::Color::Hex(0x6EC6FF), engine::Color::Hex(0xFFF1C7), false},
             sound::ZandriTheme());
    return c;
}

game::CharacterRef EvilZandri() {
    static game::CharacterRef c =
        Make(game::CharacterFlag::EvilZandri, "EvilZandri",
             {engine::Color::Hex(0x9A5CE0), engine::Color::Hex(0xFF8FB1), true}, sound::EvilZandriTheme());
    return c;
}

const std::vector<game::CharacterRef>& Characters() {
    // The list holds the same pointers as the two functions above, so comparing by pointer works
    // between them.
    static const std::vector<game::CharacterRef> all{Zandri(), EvilZandri()};
    return all;
}

}  // namespace content
