/*
 * Turns sprites and colour layers into textured quads in a draw list. Both draw() methods work out
 * local rectangles and picture coordinates and hand them to emitQuad(), which culls, cuts the quad
 * to the part of the picture its texture holds, and maps it into the atlas page. Picture
 * coordinates run from 0 to 1 over the whole untrimmed picture until that last mapping, so the
 * drawing code need not know about trimming or packing. Animate swaps a sprite's texture, which
 * also resets the sprite's size.
 */
#include "engine/core/Sprite.h"

#include "engine/core/Files.h"
#include "engine/core/Stage.h"
#include "engine/core/TextureAtlas.h"

#include <algorithm>

namespace eng {

namespace {

// Cuts the local range [r0, r1], which shows picture coordinates a..b (b < a when mirrored), to the
// part inside [t0, t1]; false when nothing is left.
bool cutToTrim(float& r0, float& r1, float& a, float& b, float t0, float t1) {
    // A range showing a single coordinate is kept or dropped whole; the division below would be by
    // zero.
    if (a == b) return a >= t0 && a <= t1;
    // f0 and f1 are the kept part as fractions of the range. For 0..100 showing 0..1 and a trim of
    // 0.2..0.7, the range becomes 20..70. Mirrored (1..0) the fractions come out as 0.8 and 0.3,
    // are swapped, and give 30..80 showing 0.7..0.2.
    float f0 = (std::max(std::min(a, b), t0) - a) / (b - a),
          f1 = (std::min(std::max(a, b), t1) - a) / (b - a);
    if (f0 > f1) std::swap(f0, f1);
    if (f1 - f0 <= 0) return false;
    // Nothing to cut: the values stay exactly as they were, without rounding.
    if (f0 <= 0 && f1 >= 1) return true;
    float nr0 = r0 + (r1 - r0) * f0, nr1 = r0 + (r1 - r0) * f1;
    float na = a + (b - a) * f0, nb = a + (b - a) * f1;
    r0 = nr0, r1 = nr1, a = na, b = nb;
    return true;
}

Rect mapInto(const Rect& uv, const Rect& m) {
    return {m.minX() + uv.minX() * m.size.width, m.minY() + uv.minY() * m.size.height,
            uv.size.width * m.size.width, uv.size.height * m.size.height};
}

} // namespace

void emitQuad(DrawList& out, Texture* tex, BlendMode blend, const Affine& toWorld, Rect r, Rect uv,
              Color4B c) {
    // A fully transparent quad changes no pixel in either blend mode.
    if (!tex || c.a == 0 || out.culls(toWorld.applyToRect(r))) return;
    if (tex->isArriving()) {
        TextureCache::skipArriving(*tex);
        return;
    }
    // Comes before the packed test below, which must see the texture as it is after adoption.
    if (tex->packOnUse())
        textureAtlas().adopt(*tex, out.size() > 0 ? out.quads().back().texture : nullptr, &out);
    // The quad carries both textures: `tex` may become the page below, while `picture` still names
    // the picture drawn.
    Texture* picture = tex;
    if (tex->isPacked() || tex->isTrimmed()) {
        // The texture holds only part of the picture: cut the quad to it.
        const Rect& t = tex->trimUv();
        float x0 = r.minX(), x1 = r.maxX(), u0 = uv.minX(), u1 = uv.maxX();
        // Local y grows upwards; the picture's v grows downwards.
        float y0 = r.minY(), y1 = r.maxY(), vBottom = uv.maxY(), vTop = uv.minY();
        // Upwards in y the picture's v falls, so the vertical cut of an upright picture is the
        // mirrored case of cutToTrim().
        if (!cutToTrim(x0, x1, u0, u1, t.minX(), t.maxX()) ||
            !cutToTrim(y0, y1, vBottom, vTop, t.minY(), t.maxY()))
            return;
        r = {x0, y0, x1 - x0, y1 - y0};
        uv = mapInto({u0, vTop, u1 - u0, vBottom - vTop}, tex->pageMapping());
        tex = tex->page();
    } else if (tex == Texture::white().get() && out.size() > 0) {
        // Plain colour draws from the white patch of the page before it, so the batch goes on.
        Texture* last = out.quads().back().texture;
        // A last texture without a white patch leaves the quad on the white texture itself.
        if (last && last->whiteUv().size.width > 0) {
            uv = mapInto(uv, last->whiteUv());
            tex = picture = last;
        }
    }
    Vec2 p0 = toWorld.apply({r.minX(), r.minY()}), p1 = toWorld.apply({r.maxX(), r.minY()});
    Vec2 p2 = toWorld.apply({r.minX(), r.maxY()}), p3 = toWorld.apply({r.maxX(), r.maxY()});
    // uv origin is the picture's top-left; local y grows upwards.
    float u0 = uv.minX(), u1 = uv.maxX(), vTop = uv.minY(), vBottom = uv.maxY();
    Quad q{tex,
           blend,
           {{p0.x, p0.y, u0, vBottom, c},
            {p1.x, p1.y, u1, vBottom, c},
            {p2.x, p2.y, u0, vTop, c},
            {p3.x, p3.y, u1, vTop, c}},
           picture};
    out.add(q);
}

// Walks the tree depth first and adds each sprite's current texture once. `into` may already hold
// pictures, so several trees can be gathered in one list; an animation's frames not being shown
// are not included.
void collectPictures(Node& node, std::vector<std::shared_ptr<Texture>>& into) {
    if (auto* sprite = dynamic_cast<Sprite*>(&node); sprite && sprite->texture())
        if (std::find(into.begin(), into.end(), sprite->texture()) == into.end())
            into.push_back(sprite->texture());
    for (Node* child : node.children())
        collectPictures(*child, into);
}

std::unique_ptr<Sprite> Sprite::create(const std::string& name) {
    auto tex = textureCache().load(name);
    if (!tex) return nullptr;
    return createWithTexture(std::move(tex));
}

std::unique_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture) {
    if (!texture) return nullptr;
    auto s = std::make_unique<Sprite>();
    s->setAnchorPoint({0.5f, 0.5f});
    s->setTexture(std::move(texture));
    return s;
}

std::unique_ptr<Sprite> Sprite::createNineSlice(const std::string& name, Rect centre) {
    auto s = create(name);
    if (s) s->setCenterRectNormalized(centre);
    return s;
}

// The node takes the picture's size in design units: 200 pixels at a scale factor of 2 give 100. A
// size of the caller's own must therefore be set afterwards. A null texture leaves the size alone.
void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    _texture = std::move(texture);
    if (!_texture) return;
    float csf = stage().contentScaleFactor();
    setContentSize({_texture->pixelWidth() / csf, _texture->pixelHeight() / csf});
}

// `centre` is in fractions of the picture; an empty one turns nine-slicing off.
void Sprite::setCenterRectNormalized(Rect centre) {
    _centre = centre;
    _nineSlice = centre.size.width > 0 && centre.size.height > 0;
}

void Sprite::draw(DrawList& out, const Affine& toWorld, uint8_t opacity) {
    if (!_texture || opacity == 0) return;
    Color4B c(color(), opacity);
    Size cs = contentSize();
    if (!_nineSlice) {
        Rect uv = _flipX ? Rect{1, 0, -1, 1} : Rect{0, 0, 1, 1};
        emitQuad(out, _texture.get(), _blend, toWorld, {0, 0, cs.width, cs.height}, uv, c);
        return;
    }
    // Nine-slice: the corner sizes come from the picture (in design units); when the node is
    // smaller than two corners, the corners shrink together.
    float csf = stage().contentScaleFactor();
    // The picture's size, not the node's, so that corners keep their size when the node is
    // stretched.
    float pw = _texture->pixelWidth() / csf, ph = _texture->pixelHeight() / csf;
    float left = _centre.minX() * pw, right = (1 - _centre.maxX()) * pw;
    float top = _centre.minY() * ph, bottom = (1 - _centre.maxY()) * ph;
    // Each axis shrinks on its own: corners of 30 and 30 in a width of 40 are scaled by 2/3 to 20
    // and 20, leaving no middle.
    float sx = (left + right) > cs.width && left + right > 0 ? cs.width / (left + right) : 1.0f;
    float sy = (top + bottom) > cs.height && top + bottom > 0 ? cs.height / (top + bottom) : 1.0f;
    left *= sx, right *= sx, top *= sy, bottom *= sy;
    // The four cuts on each axis bound three strips. A picture 100 units wide with its centre at
    // 0.3..0.7, drawn 200 wide, has xs 0, 30, 170, 200 against us 0, 0.3, 0.7, 1: only the middle
    // stretches.
    float xs[4] = {0, left, cs.width - right, cs.width};
    float ys[4] = {0, bottom, cs.height - top, cs.height}; // local, upwards
    float us[4] = {0, _centre.minX(), _centre.maxX(), 1};  // picture, left to right
    float vs[4] = {1, _centre.maxY(), _centre.minY(), 0};  // picture v for each local y
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect r{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (r.size.width <= 0 || r.size.height <= 0) continue;
            // vs falls as j rises, so the cell's top edge in the picture is vs[j + 1].
            Rect uv{us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]};
            emitQuad(out, _texture.get(), _blend, toWorld, r, uv, c);
        }
}

std::unique_ptr<ColorLayer> ColorLayer::create(Color4B color, Size size) {
    auto l = std::make_unique<ColorLayer>();
    // The colour's alpha becomes the node's opacity, which draw() receives as its own argument.
    l->setColor({color.r, color.g, color.b});
    l->setOpacity(color.a);
    l->setContentSize(size);
    return l;
}

void ColorLayer::draw(DrawList& out, const Affine& toWorld, uint8_t opacity) {
    if (opacity == 0) return;
    Size cs = contentSize();
    // Sample the middle of the white texture so filtering never reaches its edge.
    emitQuad(out, Texture::white().get(), BlendMode::Normal, toWorld, {0, 0, cs.width, cs.height},
             {0.25f, 0.25f, 0.5f, 0.5f}, Color4B(color(), opacity));
}

std::shared_ptr<Animation> Animation::fromNames(const std::vector<std::string>& names, double delay,
                                                int loops) {
    auto a = std::make_shared<Animation>();
    a->delayPerFrame = delay;
    a->loops = loops;
    for (auto& n : names) {
        // Names that are no resource file are skipped, so there may be fewer frames than names, or
        // none.
        if (!files().isResourceFile(n)) continue;
        if (auto t = textureCache().load(n)) a->frames.push_back(std::move(t));
    }
    return a;
}

void Animate::update(double t) {
    if (!_animation || _animation->frames.empty()) return;
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) return;
    const int n = static_cast<int>(_animation->frames.size());
    int total = n * std::max(1, _animation->loops);
    // Progress 0..1 is spread over the frames of all loops: with 4 frames and 2 loops, t = 0.6
    // gives step 4 of 8, frame 0 of the second loop. At t = 1 the step is held at 7, so it ends on
    // frame 3 instead of wrapping to 0.
    int idx = std::min(total - 1, static_cast<int>(t * total)) % n;
    // Setting the texture only on a change avoids resetting the sprite's size on every update.
    if (idx != _shown) {
        _shown = idx;
        sprite->setTexture(_animation->frames[static_cast<size_t>(idx)]);
    }
}

} // namespace eng
