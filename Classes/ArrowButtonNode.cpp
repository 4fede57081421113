/*
 * Fits a picture to the button's width and slides it on press and back on release. Both slides aim
 * at absolute positions worked out from the content size, so a press that interrupts a release
 * cannot build up an offset.
 */
#include "ArrowButtonNode.h"

#include "LayerBase.h"

#include "engine/core/Actions.h"

void ArrowButtonNode::initialize(ARROWTYPE type) {
    setType(type);
    const char* name = type == ARROW_LEFT    ? "ui/arrow_left.png"
                       : type == ARROW_RIGHT ? "ui/arrow_right.png"
                                             : nullptr;
    if (!name) return;
    auto arrow = LayerBase::createPicture(name);
    if (!arrow || arrow->contentSize().width <= 0) return;
    eng::Size cs = contentSize();
    arrow->setAnchorPoint({0.5f, 0.5f});
    arrow->setScale(cs.width / arrow->contentSize().width);
    arrow->setPosition(cs.width / 2, cs.height / 2);
    _arrowNode = addChild(std::move(arrow));
}

void ArrowButtonNode::select() {
    ButtonBase::select();
    if (!_arrowNode) return;
    eng::Size cs = contentSize();
    // The picture is as wide as the button, so the shift is a tenth of that: on a button 40 wide
    // the left arrow moves from x 20 to 16.
    float shift = 0.1f * _arrowNode->boundingBox().size.width * (_type == ARROW_LEFT ? -1.0f : 1.0f);
    _arrowNode->stopAllActions();
    _arrowNode->runAction(eng::MoveTo::create(0.1, {cs.width / 2 + shift, cs.height / 2}));
}

void ArrowButtonNode::unselect() {
    ButtonBase::unselect();
    if (!_arrowNode) return;
    eng::Size cs = contentSize();
    _arrowNode->stopAllActions();
    _arrowNode->runAction(eng::MoveTo::create(0.1, {cs.width / 2, cs.height / 2}));
}
