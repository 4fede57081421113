#include "FaceButton.h"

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
