#pragma once
// The play field's other pictures: the warm background, the glass jar, the dashed loss line,
// rounded panels, the two characters with their bars, wheels and special orbs.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace content::art {

std::shared_ptr<engine::Sprite> Background(engine::Vec2 size);
// The jar of the given inner size (floor to rim) and wall thickness: the glass behind the orbs
// and the rim, edges and reflections in front of them. Both are centred on the inner area.
std::shared_ptr<engine::Sprite> JarBack(engine::Vec2 inner, float wall);
std::shared_ptr<engine::Sprite> JarFront(engine::Vec2 inner, float wall);
// White dashes, tinted by the renderer.
std::shared_ptr<engine::Sprite> LossLine(float width);
// A cream panel with a soft shadow.
std::shared_ptr<engine::Sprite> Panel(engine::Vec2 size);

enum class Pose { Default, Alternate };
struct CharacterLook {
    engine::Color body;
    engine::Color accent;
    bool evil;
};
std::shared_ptr<engine::Sprite> Character(const CharacterLook& look, Pose pose);
// The energy bar's fill, `length` long, and the empty track it slides in.
std::shared_ptr<engine::Sprite> ChargeBar(const CharacterLook& look, float length, float thickness);
std::shared_ptr<engine::Sprite> ChargeTrack(float length, float thickness);
// A ring of the eleven orbs in merge order around the character's colour.
std::shared_ptr<engine::Sprite> CombinationWheel(const CharacterLook& look, float diameter);
// The ability's emblem: a weight for the gravity character, a swirl for the shuffle one.
std::shared_ptr<engine::Sprite> SpecialOrb(const CharacterLook& look, float diameter, bool alternate);

}  // namespace content::art
