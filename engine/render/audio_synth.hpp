#pragma once
// Sounds made from numbers, so the game needs no sound files: each AudioClip asset is
// synthesised once into 16-bit mono samples. The clip's kind picks the sound; a few well-known
// names pick a variant of it (the clip kinds are few, the game's sounds are not):
//   engine              a looping harmonic engine note at `frequency` (pitch follows the revs)
//   chime               a two-note coin chime starting at `frequency`
//   noise               a steady noise loop; named "...crash..." a crash burst with a thump
//   tone                a clean looping tone; named "...siren..." a two-tone siren loop,
//                       "...music..." a short chord-arpeggio loop rooted at `frequency`,
//                       "...click..." (or shorter than 60 ms) a UI click
// Looping sounds hold whole cycles so they repeat without a click at the seam.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/media/audio.hpp"

namespace hp {

enum class SynthStyle { tone, click, siren, music, noise, crash, chime, engine };

SynthStyle synthStyle(ClipKind kind, std::string_view clipName, float duration);
// At least one sample; frequency and duration are clamped to sane ranges.
std::vector<int16_t> synthesise(SynthStyle style, float frequency, float duration,
                                int sampleRate = 44100);

}  // namespace hp
