#pragma once
// The orbs' pictures, drawn with cairo: a round body in the level's colour with a thick darker
// outline, a highlight at the upper left, a shadow at the lower right and a face that grows
// happier with the level; the alternate picture closes the eyes in a smile. Also the highlight
// ring, the travel bubble and the sparkle that the orbs' particles use.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace content::art {

constexpr int MaximumLevel = 11;
// Orb pictures are drawn at this density, so they stay crisp on a large screen.
constexpr float OrbPixelsPerUnit = 128;

// World radius of an orb of the level: about 21 % more per level, level 11 half the
// container's width.
float OrbRadius(int level);
engine::Color OrbColor(int level);

std::shared_ptr<engine::Sprite> Orb(int level, bool alternate);
// A thin white ring just outside the orb.
std::shared_ptr<engine::Sprite> HighlightRing(int level);
// A soap bubble one world unit across.
std::shared_ptr<engine::Sprite> Bubble();
// A small four-pointed star, white, for tinted particles.
std::shared_ptr<engine::Sprite> Sparkle();

// Cairo helpers shared by the play field's pictures.
void SetColor(cairo_t* cr, engine::Color c, float alpha = 1);
void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r);
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points);
// A mouth opened in a laugh: a curve from one corner to the other, filled, outlined in ink.
void OpenMouth(cairo_t* cr, double cx, double y, double halfWidth, double depth, engine::Color inside, double outline);

}  // namespace content::art
