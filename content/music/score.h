// The soundtrack's arrangement, written into a synthesiser mixer.
#pragma once

#include "content/music/synth.h"

namespace score {

// Writes every note of the show's music into the mixer's buses, which must
// already be sized to the whole track.
void RenderSoundtrack(synth::Mixer& m);

}  // namespace score
