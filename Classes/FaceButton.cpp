#include "FaceButton.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

void FaceButton::initialize(BUTTONTYPE type) {
    setType(type);
    createBaseNode(type);
    createIconNode(type);
    updateRect();
}

bool FaceButton::isCollideButton(eng::Vec2 p) const {
    return isPointInFace(p, _triangle1, _triangle2);
}

eng::Vec2 FaceButton::getTapPoint() const {
    // The triangles are in content units; the box may be scaled. Start buttons' boxes overlap, but
    // their faces do not, so this point presses only its own button.
    eng::Vec2 c = (_triangle1[0] + _triangle1[1] + _triangle1[2]) / 3.0f;
    return {c.x * scaleX(), c.y * scaleY()};
}

void FaceButton::removeBaseNode() {
    if (_hoverNode) {
        _hoverNode->removeFromParent();
        _hoverNode = nullptr;
    }
    if (_baseNode) {
        _baseNode->removeFromParent();
        _baseNode = nullptr;
    }
}

void FaceButton::removeIconNode() {
    if (!_iconNode) return;
    _iconNode->removeFromParent();
    _iconNode = nullptr;
}

void FaceButton::createFacePictures(const char* baseName, const char* hoverName, eng::Vec2 anchor,
                                    eng::Color3B color) {
    removeBaseNode();
    if (!baseName || !eng::files().isResourceFile(baseName)) {
        eng::warnf("Could not found file : %s", baseName ? baseName : "");
        return;
    }
    auto base = eng::Sprite::create(baseName);
    if (!base || base->contentSize().width <= 0) return;
    float scale = contentSize().width / base->contentSize().width;
    setContentSize({base->contentSize().width * scale, base->contentSize().height * scale});
    eng::Vec2 at{anchor.x * contentSize().width, anchor.y * contentSize().height};
    auto place = [&](eng::Sprite& picture) {
        picture.setAnchorPoint(anchor);
        picture.setScale(scale);
        picture.setPosition(at);
        picture.setColor(color);
    };
    place(*base);
    _baseNode = addChild(std::move(base), 0);

    if (!eng::files().isResourceFile(hoverName)) {
        eng::warnf("Could not found hover file : %s", hoverName);
        return;
    }
    auto hover = eng::Sprite::create(hoverName);
    if (!hover) return;
    place(*hover);
    hover->setOpacity(0);
    _hoverNode = addChild(std::move(hover), 1);
}

std::unique_ptr<eng::Sprite> FaceButton::loadIcon(const char* name) {
    if (!name || !eng::files().isResourceFile(name)) {
        eng::warnf("Could not found file : %s", name ? name : "");
        return nullptr;
    }
    return eng::Sprite::create(name);
}
