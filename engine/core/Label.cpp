/*
 * Turns text into a picture on the CPU and draws that picture as one textured quad. Changes to the
 * string, font size, box, alignment or line spacing measure the label again at once, while changes
 * of colour or effects only mark the picture stale. Drawing asks for the texture, and that remakes
 * the picture if it is stale or the stage scale has changed since the last one. Sizes are kept in
 * design units; the picture is made in pixels, at that size times the scale.
 */
#include "engine/core/Label.h"

#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "engine/core/TextureAtlas.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Separable box blur, run twice for a softer, nearly Gaussian falloff.
void blur(Mask& m, int radius) {
    if (radius <= 0 || m.width == 0 || m.height == 0) return;
    std::vector<uint8_t> tmp(m.data.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < m.height; ++y) {
            int sum = 0, n = 0;
            // A sliding sum: x starts at -radius so that the window is filled before the first
            // pixel is written. Pixels outside the mask count as zero because the divisor stays 2
            // * radius + 1. With radius 1, the row 0 0 255 0 0 becomes 0 85 85 85 0.
            for (int x = -radius; x < m.width + radius; ++x) {
                if (x + radius < m.width) sum += m.at(x + radius, y), ++n;
                if (x - radius - 1 >= 0) sum -= m.at(x - radius - 1, y), --n;
                if (x >= 0 && x < m.width)
                    tmp[static_cast<size_t>(y) * m.width + x] =
                        static_cast<uint8_t>(sum / std::max(1, 2 * radius + 1));
            }
        }
        for (int x = 0; x < m.width; ++x) {
            int sum = 0;
            for (int y = -radius; y < m.height + radius; ++y) {
                if (y + radius < m.height) sum += tmp[static_cast<size_t>(y + radius) * m.width + x];
                if (y - radius - 1 >= 0) sum -= tmp[static_cast<size_t>(y - radius - 1) * m.width + x];
                if (y >= 0 && y < m.height) m.at(x, y) = static_cast<uint8_t>(sum / (2 * radius + 1));
            }
        }
    }
}

// Grows the mask by r pixels each way: the maximum along rows, then along columns of that result,
// equals the maximum over a square of side 2r + 1. With r = 2 a single lit pixel becomes a 5 × 5
// block.
Mask dilate(const Mask& m, int r) {
    Mask out = m;
    if (r <= 0) return out;
    Mask tmp = m;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            uint8_t v = 0;
            for (int k = std::max(0, x - r); k <= std::min(m.width - 1, x + r); ++k)
                v = std::max(v, m.at(k, y));
            tmp.at(x, y) = v;
        }
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            uint8_t v = 0;
            for (int k = std::max(0, y - r); k <= std::min(m.height - 1, y + r); ++k)
                v = std::max(v, tmp.at(x, k));
            out.at(x, y) = v;
        }
    return out;
}

// Paints colour c through coverage mask m (shifted by dx, dy) over the image, straight alpha.
void paint(Image& img, const Mask& m, Color4B c, int dx, int dy) {
    for (int y = 0; y < img.height; ++y) {
        int sy = y - dy;
        if (sy < 0 || sy >= m.height) continue;
        for (int x = 0; x < img.width; ++x) {
            int sx = x - dx;
            if (sx < 0 || sx >= m.width) continue;
            float a = m.at(sx, sy) / 255.0f * c.a / 255.0f;
            // Skipping zero coverage also keeps oa above zero, so mix never divides by zero.
            if (a <= 0) continue;
            uint8_t* p = img.at(x, y);
            float da = p[3] / 255.0f;
            // Colours are weighted by alpha and divided by the result's alpha, as straight alpha
            // needs. With a and da both 0.2, oa is 0.36, and 255 over 0 gives 51 / 0.36, or 142.
            float oa = a + da * (1 - a);
            auto mix = [&](uint8_t src, uint8_t dst) {
                return static_cast<uint8_t>(std::lround((src * a + dst * da * (1 - a)) / oa));
            };
            p[0] = mix(c.r, p[0]);
            p[1] = mix(c.g, p[1]);
            p[2] = mix(c.b, p[2]);
            p[3] = static_cast<uint8_t>(std::lround(oa * 255));
        }
    }
}

} // namespace

std::unique_ptr<Label> Label::create(const std::string& text, const std::string& fontFile, float fontSize,
                                     Size box, HAlign h, VAlign v) {
    auto l = std::make_unique<Label>();
    l->setAnchorPoint({0.5f, 0.5f});
    l->_text = text;
    l->_fontFile = fontFile;
    l->_font = Font::load(fontFile);
    l->_fontSize = fontSize;
    l->_box = box;
    l->_hAlign = h;
    l->_vAlign = v;
    l->relayout();
    return l;
}

// For changes that can affect layout: the content size is right on return, before anything is
// drawn.
void Label::markDirty() {
    _dirty = true;
    relayout();
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    markDirty();
}
void Label::setFontSize(float size) {
    if (size == _fontSize) return;
    _fontSize = size;
    markDirty();
}
void Label::setDimensions(Size box) {
    if (box == _box) return;
    _box = box;
    markDirty();
}
void Label::setAlignment(HAlign h, VAlign v) {
    if (h == _hAlign && v == _vAlign) return;
    _hAlign = h;
    _vAlign = v;
    markDirty();
}
void Label::setLineSpacing(float spacing) {
    if (spacing == _lineSpacing) return;
    _lineSpacing = spacing;
    markDirty();
}
void Label::setTextColor(Color4B c) {
    if (c == _textColor) return;
    _textColor = c;
    // Colour cannot change the measured size, so no relayout is needed.
    _dirty = true;
}
void Label::enableGlow(Color4B c) {
    _glow = true;
    _glowColor = c;
    _dirty = true;
}
void Label::enableShadow(Color4B c, Vec2 offset, float blurRadius) {
    _shadow = true;
    _shadowColor = c;
    _shadowOffset = offset;
    _shadowBlur = blurRadius;
    _dirty = true;
}
void Label::disableEffects() {
    _glow = _shadow = false;
    _dirty = true;
}

// A box side above zero is taken as it is; a zero side comes from the text, rounded up. A 200 × 0
// box around text 41.3 high gives 200 × 42.
Size Label::contentSizeForText() {
    if (!_font) return _box;
    // Measured at 1 pixel per design unit; close enough for layout, exact sizes come at raster time.
    auto l = _font->layout(_text, _fontSize, _box.width, _lineSpacing);
    return {_box.width > 0 ? _box.width : std::ceil(l.width),
            _box.height > 0 ? _box.height : std::ceil(l.height)};
}

void Label::relayout() {
    setContentSize(contentSizeForText());
}

// May return null, when there is no font, text or area. Scales below 1 count as 1, so moving
// between 0.5 and 0.8 does not rasterise again.
const std::shared_ptr<Texture>& Label::texture() {
    float s = std::max(1.0f, stage().scale());
    if (_dirty || s != _renderedScale) rasterise();
    return _texture;
}

void Label::rasterise() {
    // Cleared before the early return, so that an empty label is not tried again at each draw.
    _dirty = false;
    float s = std::max(1.0f, stage().scale());
    _renderedScale = s;
    Size cs = contentSize();
    if (!_font || cs.width <= 0 || cs.height <= 0 || _text.empty()) {
        _texture.reset();
        return;
    }
    int w = std::clamp(static_cast<int>(std::ceil(cs.width * s)), 1, kMaxImageSide);
    int h = std::clamp(static_cast<int>(std::ceil(cs.height * s)), 1, kMaxImageSide);
    float px = _fontSize * s;
    // Laid out afresh at pixel size, with box width and spacing scaled alike; a width of 0 stays
    // 0, as when measuring.
    auto layout = _font->layout(_text, px, _box.width > 0 ? _box.width * s : 0, _lineSpacing * s);
    Mask mask{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 0)};
    _font->render(layout, px, mask, _hAlign, _vAlign, 0, 0);

    Image img = Image::blank(w, h);
    if (_shadow) {
        // blur works in place, and the glow and the text still need the sharp mask.
        Mask m = mask;
        blur(m, static_cast<int>(std::lround(_shadowBlur * s / 4)));
        // The offset's y points up but image rows run down, hence the minus: (2, -2) at scale 2
        // moves the shadow 4 pixels right and 4 down.
        paint(img, m, _shadowColor, static_cast<int>(std::lround(_shadowOffset.x * s)),
              static_cast<int>(std::lround(-_shadowOffset.y * s)));
    }
    if (_glow) {
        // The glow reaches 8% of the pixel font size, at least 1 pixel: 40 gives 3.
        int r = std::max(1, static_cast<int>(std::lround(px * 0.08f)));
        Mask m = dilate(mask, r);
        blur(m, r);
        paint(img, m, _glowColor, 0, 0);
    }
    // Painted last, so that the text lies over its glow and shadow.
    paint(img, mask, _textColor, 0, 0);
    ++_renders;
    if (_texture) {
        _texture->replace(std::move(img));
        return;
    }
    // Asked before the image is moved into the texture.
    bool pack = textureAtlas().accepts(img.width, img.height);
    _texture = std::make_shared<Texture>(TextureCache::kLabelKey, std::move(img));
    _texture->setPackOnUse(pack);
}

void Label::draw(DrawList& out, const Affine& toWorld, uint8_t opacity) {
    Size cs = contentSize();
    // Text off the screen is rasterised once it comes on.
    if (opacity == 0 || out.culls(toWorld.applyToRect({0, 0, cs.width, cs.height}))) return;
    auto& tex = texture();
    if (!tex) return;
    // The text colour is already in the picture; the node's colour and opacity go with the quad,
    // so fading needs no new raster.
    emitQuad(out, tex.get(), BlendMode::Normal, toWorld, {0, 0, cs.width, cs.height}, {0, 0, 1, 1},
             Color4B(color(), opacity));
}

} // namespace eng
