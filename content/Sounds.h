#pragma once
// The game's sounds and music, synthesized in code: short, soft and pitched effects, and one
// gentle major-key loop per character (a melody over a bass, pads and light percussion) that
// joins its end to its start without a click. Each clip is made once for the run, and only when
// something first plays it on a device.
#include "engine/audio/AudioClip.h"

namespace content::sound {

engine::AudioClipRef Merge();            // a rounded pop with a small chime
engine::AudioClipRef Drop();             // a soft rising whoop of filtered noise
engine::AudioClipRef Summon();           // a light two-note sparkle
engine::AudioClipRef Bounce();           // a dull low tok; the game scales its loudness
engine::AudioClipRef FireworkWhistle();  // a short rising whistle (sparks flying out)
engine::AudioClipRef FireworkCrackle();  // a few dry crackles (sparks going out)
// The abilities: a heavy downward whoom and a low bell for the gravity character, a warbling
// swirl and a quick giggle of notes for the shuffle one. Each pair plays together.
engine::AudioClipRef GravityWhoom();
engine::AudioClipRef GravityBell();
engine::AudioClipRef ShuffleSwirl();
engine::AudioClipRef ShuffleGiggle();
engine::AudioClipRef NewBest();   // a rising bell arpeggio
engine::AudioClipRef Unlocked();  // a brighter fanfare of four notes

// The two loops, about half a minute each.
engine::AudioClipRef ZandriTheme();
engine::AudioClipRef EvilZandriTheme();

}  // namespace content::sound
