// Pictures on screen: Sprite (plain or nine-slice), ColorLayer, and frame animations.
#pragma once

#include "engine/core/Action.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Sprite : public Node {
public:
    // Null when the picture cannot be loaded (the texture cache logs why).
    static std::unique_ptr<Sprite> create(const std::string& name);
    static std::unique_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture);
    // Nine-slice: `centre` is the stretchable rectangle in normalised picture coordinates
    // (x, y from the top-left, w, h), e.g. (0.4, 0.4, 0.2, 0.2). Corners keep their size.
    static std::unique_ptr<Sprite> createNineSlice(const std::string& name, Rect centre);

    // Shows another picture; the content size follows the picture.
    void setTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    void setCenterRectNormalized(Rect centre);
    bool isNineSlice() const { return _nineSlice; }
    void setFlippedX(bool f) { _flipX = f; }
    bool isFlippedX() const { return _flipX; }
    void setBlendMode(BlendMode b) { _blend = b; }

protected:
    void draw(DrawList& out, const Affine& toWorld, uint8_t opacity) override;

private:
    std::shared_ptr<Texture> _texture;
    Rect _centre;
    bool _nineSlice = false;
    bool _flipX = false;
    BlendMode _blend = BlendMode::Normal;
};

// The pictures of every sprite in the subtree, each once, added to `into`.
void collectPictures(Node& node, std::vector<std::shared_ptr<Texture>>& into);

// A plain rectangle of one colour; its alpha becomes the node's opacity.
class ColorLayer : public Node {
public:
    static std::unique_ptr<ColorLayer> create(Color4B color, Size size);

protected:
    void draw(DrawList& out, const Affine& toWorld, uint8_t opacity) override;
};

// Frames of a frame animation with the time each is shown.
struct Animation {
    std::vector<std::shared_ptr<Texture>> frames;
    double delayPerFrame = 0.1;
    int loops = 1;

    // Loads the named pictures, skipping those that do not exist.
    static std::shared_ptr<Animation> fromNames(const std::vector<std::string>& names, double delay,
                                                int loops = 1);
    double duration() const { return frames.size() * delayPerFrame * loops; }
};

// Plays an animation on a sprite.
class Animate : public IntervalAction {
public:
    explicit Animate(std::shared_ptr<Animation> animation)
        : IntervalAction(animation ? animation->duration() : 0), _animation(std::move(animation)) {}
    static std::unique_ptr<Animate> create(std::shared_ptr<Animation> animation) {
        return std::make_unique<Animate>(std::move(animation));
    }
    void update(double t) override;

private:
    std::shared_ptr<Animation> _animation;
    int _shown = -1;
};

// Draws a textured rectangle (content space) as one quad; used by the visual node kinds.
void emitQuad(DrawList& out, Texture* tex, BlendMode blend, const Affine& toWorld, Rect local, Rect uv,
              Color4B color);

} // namespace eng
