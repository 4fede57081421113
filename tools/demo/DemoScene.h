// A small scene that shows what the engine draws: sprites, a nine-slice frame, a colour layer with
// opacity, English and Korean labels with glow and shadow, a skewed label and a particle burst. The
// pictures are made in code, so the scene needs nothing but a font file.
#pragma once

#include "engine/core/Node.h"

#include <memory>
#include <string>

namespace demo {

// The font the labels use (Hangul and Latin).
constexpr const char* kDemoFont = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

// The scene at the 320 × 480 design size. The particle burst starts when the scene enters the stage.
std::unique_ptr<eng::Node> createDemoScene(const std::string& fontFile = kDemoFont);

} // namespace demo
