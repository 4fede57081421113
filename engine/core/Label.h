// A TrueType text node: text, font file, size, optional box with wrapping and alignment, line spacing,
// colour, glow and drop shadow. The text is drawn into its own picture only when something changes.
#pragma once

#include "engine/core/Font.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"

#include <memory>
#include <string>

namespace eng {

class Label : public Node {
public:
    // A missing font leaves a label that draws nothing (logged once by the font loader).
    static std::unique_ptr<Label> create(const std::string& text, const std::string& fontFile, float fontSize,
                                         Size box = {}, HAlign h = HAlign::Center, VAlign v = VAlign::Center);

    void setString(const std::string& text);
    const std::string& string() const { return _text; }
    void setFontSize(float size);
    float fontSize() const { return _fontSize; }
    // Box in design units; width 0 means no wrapping, height 0 means as tall as the text.
    void setDimensions(Size box);
    Size dimensions() const { return _box; }
    void setAlignment(HAlign h, VAlign v);
    HAlign horizontalAlignment() const { return _hAlign; }
    VAlign verticalAlignment() const { return _vAlign; }
    // Extra space between lines, design units.
    void setLineSpacing(float spacing);
    void setTextColor(Color4B c);
    Color4B textColor() const { return _textColor; }
    // A soft outline around the glyphs.
    void enableGlow(Color4B c);
    // Offset in design units (y up), blur radius in pixels of the design size.
    void enableShadow(Color4B c, Vec2 offset, float blur);
    void disableEffects();

    Size contentSizeForText();
    // How often the text was rasterised (labels must not redraw unchanged text).
    int renderCount() const { return _renders; }
    const std::shared_ptr<Texture>& texture();

protected:
    void draw(DrawList& out, const Affine& toWorld, uint8_t opacity) override;

private:
    void markDirty();
    void relayout();
    void rasterise();

    std::string _text, _fontFile;
    std::shared_ptr<Font> _font;
    float _fontSize = 12;
    Size _box;
    HAlign _hAlign = HAlign::Center;
    VAlign _vAlign = VAlign::Center;
    float _lineSpacing = 0;
    Color4B _textColor{255, 255, 255, 255};
    bool _glow = false;
    Color4B _glowColor;
    bool _shadow = false;
    Color4B _shadowColor;
    Vec2 _shadowOffset;
    float _shadowBlur = 0;

    bool _dirty = true;
    float _renderedScale = 0;
    std::shared_ptr<Texture> _texture;
    int _renders = 0;
};

} // namespace eng
