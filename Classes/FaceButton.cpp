/*
 * Stacks a base picture, a hover picture and an icon at z levels 0, 1 and 2, and tests touches
 * against two triangles. A subclass supplies the pictures through its create hooks, which
 * initialize calls before it works out the triangles. Pressing and releasing run short actions on
 * these sprites, with _shape deciding which parts take part.
 */
#include "FaceButton.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

void FaceButton::initialize(BUTTONTYPE type) {
    setType(type);
    createBaseNode(type);
    createIconNode(type);
    // Has to come last: createFacePictures can change the content height, and the triangles are
    // scaled from the final size.
    updateRect();
}

void FaceButton::updateRect() {
    eng::Size cs = contentSize();
    auto scaled = [&](const Triangle& t) {
        Triangle out;
        // A corner at fractions (0.5, 0.25) on a 200 by 100 button becomes (100, 25).
        for (size_t i = 0; i < t.size(); ++i)
            out[i] = {t[i].x * cs.width, t[i].y * cs.height};
        return out;
    };
    _triangle1 = scaled(_shape.face1);
    _triangle2 = scaled(_shape.face2);
}

void FaceButton::select() {
    eng::Size cs = contentSize();
    restartAction(_hoverNode, eng::FadeTo::create(0.1, 255));
    if (_shape.pressHidesBase) restartAction(_baseNode, eng::FadeTo::create(0.1, 0));
    // The target is counted from _iconRest, not from the icon's present position, so repeated
    // presses do not add up. With a rest x of 50, a shift of 0.1 and a width of 200, the icon goes
    // to 70.
    if (_shape.pressedIconShift != eng::Vec2())
        restartAction(_iconNode,
                      eng::MoveTo::create(0.1, {_iconRest.x + _shape.pressedIconShift.x * cs.width,
                                                _iconRest.y + _shape.pressedIconShift.y * cs.height}));
}

void FaceButton::unselect() {
    restartAction(_hoverNode, eng::FadeTo::create(0.1, 0));
    if (_shape.pressHidesBase) restartAction(_baseNode, eng::FadeTo::create(0.1, 255));
    if (_shape.pressedIconShift != eng::Vec2()) restartAction(_iconNode, eng::MoveTo::create(0.1, _iconRest));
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
    // A 400 by 200 picture on a button 100 wide gives a scale of 0.25 and a button of 100 by 50.
    // The anchor point below is computed from this new size.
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
    // Stays transparent until select fades it in.
    hover->setOpacity(0);
    _hoverNode = addChild(std::move(hover), 1);
}

void FaceButton::addIcon(std::unique_ptr<eng::Sprite> icon) {
    // Read before the move below, which empties the pointer.
    _iconRest = icon->position();
    _iconNode = addChild(std::move(icon), 2);
}

std::unique_ptr<eng::Sprite> FaceButton::loadIcon(const char* name) {
    if (!name || !eng::files().isResourceFile(name)) {
        eng::warnf("Could not found file : %s", name ? name : "");
        return nullptr;
    }
    return eng::Sprite::create(name);
}
