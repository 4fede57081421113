/*
 * Builds a help page from a square frame, a picture and a close button, then reveals it once the
 * layer has finished showing. The frame's rectangle is the shared measure: the picture is fitted
 * to it and the button sits in its top right corner. A touch that begins and ends on the button
 * posts the event to hide the page; the layer doesn't remove itself.
 */
#include "HelpLayer.h"

#include "GameConstants.h"
#include "GameManager.h"
#include "PopupButtonNode.h"

#include "engine/core/Actions.h"
#include "engine/core/Stage.h"

void HelpLayer::onInitialize(LAYERTYPE type) {
    setLayerType(type);
    // The frame must come first, since the other two steps read _frameRect.
    createFrameNode();
    createHelpNode();
    createButtonNodes();
}

void HelpLayer::createFrameNode() {
    removeFrameNode();
    eng::Size cs = contentSize();
    float w = 0.9f * cs.width;
    // A centred square: a layer of 1000 by 1600 gives w = 900 and a corner at (50, 350).
    _frameRect = {cs.width / 2 - w / 2, cs.height / 2 - w / 2, w, w};
    // The frame only lays the page out; it is never shown.
    createPopupFrame({w, w}, 1.2f * w, _frameNode, _overlayNode);
    // The real node's box replaces the computed one; without a node the computed square still
    // serves for the layout.
    if (_frameNode) _frameRect = _frameNode->boundingBox();
}

void HelpLayer::createHelpNode() {
    removeHelpNode();
    auto help = createPicture(getPictureName(GameManager::getInstance()->getKorean()));
    // Leaving here keeps _helpNode null, and the page then shows without its picture. The width
    // test also guards the division below.
    if (!help || help->contentSize().width <= 0) return;
    help->setAnchorPoint({0.5f, 0.5f});
    help->setScale(_frameRect.size.width / help->contentSize().width);
    help->setPosition(_frameRect.midX(), _frameRect.midY());
    // Stays hidden until onShowDone pops it in.
    help->setVisible(false);
    _helpNode = addChild(std::move(help), 2);
}

void HelpLayer::createButtonNodes() {
    removeButtonNodes();
    float side = 0.1f * _frameRect.size.width;
    auto close = PopupButtonNode::create();
    close->setAnchorPoint({1, 1});
    close->setContentSize({side, side});
    close->setPosition(_frameRect.maxX(), _frameRect.maxY());
    close->initialize(PopupButtonNode::BUTTON_CLOSE_ICON, DIRTYPE_UP);
    close->setVisible(false);
    _closeButton = addChild(std::move(close), 3);
}

void HelpLayer::removeFrameNode() {
    removeNode(_frameNode);
    removeNode(_overlayNode);
}

void HelpLayer::removeHelpNode() {
    removeNode(_helpNode);
}

void HelpLayer::removeButtonNodes() {
    removeNode(_closeButton);
    // A press begun on the old button must not count for its replacement.
    _pressed = 0;
}

void HelpLayer::onShowDone() {
    LayerBase::onShowDone();
    if (_overlayNode) {
        _overlayNode->stopAllActions();
        _overlayNode->setScale(0);
        _overlayNode->setVisible(true);
        _overlayNode->runAction(eng::ScaleTo::create(0.3, 1));
    }
    // The fitted scale set in createHelpNode is handed over as the size to end at.
    if (_helpNode) popVertically(_helpNode, 0.05, 0.1, _helpNode->scaleY());
    popVertically(_closeButton, 0, 0.1);
}

void HelpLayer::closeHelp() {
    eng::stage().events().post(Events::HIDE_HELP);
}

bool HelpLayer::onTouchBegin(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    // Returning false for a touch beside the button tells the caller that this layer did not take
    // it.
    _pressed = 0;
    if (_closeButton && _closeButton->containsPoint(p)) {
        _pressed = 1;
        _closeButton->select();
    }
    return _pressed != 0;
}

void HelpLayer::onTouchDrag(const eng::Touch& /*touch*/) {}

void HelpLayer::onTouchEnd(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    if (_closeButton) _closeButton->unselect();
    // The press is cleared before closeHelp posts its event, so no member needs touching
    // afterwards. Releasing outside the button cancels the press.
    int pressed = _pressed;
    _pressed = 0;
    if (pressed == 1 && _closeButton && _closeButton->containsPoint(p)) closeHelp();
}

std::vector<LayerBase::ButtonInfo> HelpLayer::getButtonInfos() const {
    std::vector<ButtonInfo> infos;
    // The button is hidden until the page has opened, and until then it is not offered as
    // pressable.
    if (_closeButton && _closeButton->isVisible())
        infos.push_back(buttonInfo(PopupButtonNode::BUTTON_CLOSE_ICON, _closeButton));
    return infos;
}
