// A board button drawn as the slanted face of a block: a base picture, its hover picture and an
// icon, hit by two triangles that cover the face rather than by its box.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Sprite.h"

class FaceButton : public ButtonBase {
public:
    bool isCollideButton(eng::Vec2 p) const override;
    // The first triangle's centroid, scaled like the box.
    eng::Vec2 getTapPoint() const override;

    void removeBaseNode();
    void removeIconNode();

    const Triangle& getTriangle1() const { return _triangle1; }
    const Triangle& getTriangle2() const { return _triangle2; }
    eng::Sprite* getBaseNode() const { return _baseNode; }
    eng::Sprite* getHoverNode() const { return _hoverNode; }
    eng::Sprite* getIconNode() const { return _iconNode; }

protected:
    Triangle _triangle1{};
    Triangle _triangle2{};
    eng::Sprite* _baseNode = nullptr;
    eng::Sprite* _hoverNode = nullptr;
    eng::Sprite* _iconNode = nullptr;
};
