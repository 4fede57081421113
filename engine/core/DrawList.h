// The flat result of walking the scene: textured, tinted quads in drawing order, in design units.
// The renderer turns it into pixels; tests and benchmarks can read it without a GPU.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace eng {

class Texture;

enum class BlendMode : uint8_t {
    Normal,   // source over, straight alpha
    Additive, // glowing particles
};

struct Vertex {
    float x, y; // design units
    float u, v; // 0..1, v down the picture
    Color4B color;
};

struct Quad {
    Texture* texture;
    BlendMode blend;
    // Corners in the order bottom-left, bottom-right, top-left, top-right.
    Vertex v[4];
};

class DrawList {
public:
    void add(const Quad& q) { _quads.push_back(q); }
    void clear() { _quads.clear(); }
    const std::vector<Quad>& quads() const { return _quads; }
    size_t size() const { return _quads.size(); }

private:
    std::vector<Quad> _quads;
};

} // namespace eng
