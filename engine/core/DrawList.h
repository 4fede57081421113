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
    // The picture shown, where `texture` is the atlas page that holds it.
    Texture* picture = nullptr;
};

class DrawList {
public:
    void add(const Quad& q) { _quads.push_back(q); }
    void clear() { _quads.clear(); }
    const std::vector<Quad>& quads() const { return _quads; }
    size_t size() const { return _quads.size(); }

    // Quads wholly outside this rectangle (design units) are left out, so a picture off the screen is
    // neither drawn nor made ready for drawing. Lists start without one and keep everything else.
    void setCullRect(const Rect& r) { _cull = r, _culling = true; }
    // True for a quad whose box lies outside the cull rectangle, or that covers no area at all (a
    // node scaled to nothing, as a pop-in starts).
    bool culls(const Rect& box) const {
        return box.size.width <= 0 || box.size.height <= 0 || (_culling && !_cull.intersects(box));
    }
    // True when a quad draws from the texture.
    bool uses(const Texture* texture) const {
        for (const Quad& q : _quads)
            if (q.texture == texture) return true;
        return false;
    }

private:
    std::vector<Quad> _quads;
    Rect _cull;
    bool _culling = false;
};

} // namespace eng
