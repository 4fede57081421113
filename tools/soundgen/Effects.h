// Effects.h — one recipe per sound-effect stem of SoundList.h: how it is rendered and how loud it sits
// within the loudness band. Depends on Synth.h.
#pragma once

#include "Synth.h"

#include <span>
#include <string_view>

namespace soundgen {

struct EffectRecipe {
    std::string_view stem;
    // Offset from the band's RMS-peak target (dB, within the band's tolerance): long, continuous
    // sounds sit a little lower, the every-move slide lower still, so all of them feel equally loud.
    double levelOffsetDb;
    // Renders the dry effect; `rng` is seeded from the stem, so each effect is fixed.
    Buffer (*render)(Rng& rng);
};

// All recipes, one per stem of slidetown::sounds::kEffects (the generator checks that they match).
std::span<const EffectRecipe> effectRecipes();

// Renders, tidies (DC, tail, fades, length) and normalises one effect into the band.
// The stem "muted" is left near-silent instead.
Buffer renderEffect(const EffectRecipe& recipe);

} // namespace soundgen
