/*
 * Lays out a popup for one stored record at a time and pages through the records. onInitialize
 * builds the pieces hidden, placing them relative to _frameRect; onShowDone then starts a chain
 * that shows the frame, the close button and the remaining pieces. Paging changes _currentPage,
 * and updatePage replaces the snapshot while reusing the score and page labels. Touches are
 * remembered in _touchState from begin to end, and closing is only announced as an event.
 */
#include "GalleryLayer.h"

#include "ArrowButtonNode.h"
#include "GameConstants.h"
#include "PopupButtonNode.h"
#include "RankData.h"
#include "ScreenShotManager.h"
#include "StringManager.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"

namespace {

constexpr int kSnapShotZ = 2;

} // namespace

void GalleryLayer::onInitialize(LAYERTYPE type) {
    setLayerType(type);
    // The records are reloaded before they are counted below, so the count matches what is stored
    // now.
    ScreenShotManager::getInstance()->refreshSavedData();
    // Comes before the other pieces because it sets _frameRect, from which they take their places.
    createFrameNode();
    createButtonNode();
    _recordCount = ScreenShotManager::getInstance()->getCount();
    _currentPage = 1;
    if (_recordCount <= 0) {
        createEmptyNodes();
        return;
    }
    // The order matters for the arrows, which are placed beside the score label's box.
    createSnapShotNode();
    createScoreNode();
    createPageNode();
    // With a single record there is no other page to go to.
    if (_recordCount >= 2) createArrowNodes();
}

void GalleryLayer::createFrameNode() {
    removeFrameNode();
    eng::Size cs = contentSize();
    float w = cs.width;
    // A square as wide as the layer, centred vertically: a 400 by 600 layer gives y = 300 - 200 =
    // 100 and a side of 400. It stands in when no frame sprite results; otherwise the sprite's own
    // box replaces it below.
    _frameRect = {0, cs.height / 2 - w / 2, w, w};
    createPopupFrame({w, w}, 1.2f * w, _frameNode, _overlayNode);
    if (_frameNode) _frameRect = _frameNode->boundingBox();
}

void GalleryLayer::createButtonNode() {
    removeButtonNode();
    float W = contentSize().width;
    auto close = PopupButtonNode::create();
    // Anchored by its top right corner, so the button sits inside the frame's corner.
    close->setAnchorPoint({1, 1});
    close->setContentSize({0.1f * W, 0.1f * W});
    close->setPosition(_frameRect.maxX(), _frameRect.maxY());
    close->initialize(PopupButtonNode::BUTTON_CLOSE_ICON, DIRTYPE_UP);
    close->setVisible(false);
    _closeButton = addChild(std::move(close), 5);
}

void GalleryLayer::createEmptyNodes() {
    removeEmptyNodes();
    float x = _frameRect.minX(), y = _frameRect.minY(), w = _frameRect.size.width, h = _frameRect.size.height;
    // Used when there is no picture; otherwise the message hangs from the picture's lower edge.
    float labelTop = y + 0.6f * h;
    if (auto picture = createPicture("ui/thumb_gallery_empty.png");
        picture && picture->contentSize().width > 0) {
        picture->setAnchorPoint({0.5f, 0.5f});
        // Makes the picture 40 % of the frame's width; the width check above keeps this from
        // dividing by zero.
        picture->setScale(0.4f * w / picture->contentSize().width);
        picture->setPosition(x + 0.5f * w, y + 0.6f * h);
        picture->setVisible(false);
        _emptyNode = addChild(std::move(picture), kSnapShotZ);
        labelTop = _emptyNode->boundingBox().minY();
    }
    // The message wraps inside a margin of 8 % on each side, so no line runs into the frame's rim; the
    // box is tall enough for a third line.
    auto label =
        eng::Label::create(StringManager::getInstance()->getString("message_playdata"), kFontBold, 0.05f * h,
                           {0.84f * w, 5 * 0.05f * h}, eng::HAlign::Center, eng::VAlign::Top);
    label->setAnchorPoint({0.5f, 1});
    label->setPosition(x + 0.5f * w, labelTop);
    label->setLineSpacing(9);
    label->setVisible(false);
    _emptyLabel = addChild(std::move(label), kSnapShotZ);
}

void GalleryLayer::createSnapShotNode() {
    removeSnapShotNode();
    // Pages count from 1, and that number is passed on unchanged.
    RankData* record = ScreenShotManager::getInstance()->getData(_currentPage);
    if (!record) return;
    // The record's path is relative to the writable folder.
    std::string path = eng::files().writablePath() + record->getSnapShotPath();
    if (!eng::files().fileExists(path)) {
        eng::warnf("Could not found thumb file : %s", path.c_str());
        return;
    }
    auto snapshot = eng::Sprite::createWithTexture(eng::textureCache().load(path));
    if (!snapshot || snapshot->contentSize().width <= 0) return;
    float x = _frameRect.minX(), y = _frameRect.minY(), w = _frameRect.size.width, h = _frameRect.size.height;
    // Anchored at the bottom centre and fitted to the frame's width. Its lower edge lies a quarter
    // of the way up, which leaves a strip for the score: in a frame 400 high the strip is 100.
    snapshot->setAnchorPoint({0.5f, 0});
    snapshot->setScale(w / snapshot->contentSize().width);
    snapshot->setPosition(x + 0.5f * w, y + 0.25f * h);
    snapshot->setVisible(false);
    _snapShotNode = addChild(std::move(snapshot), kSnapShotZ);
}

void GalleryLayer::createScoreNode() {
    removeScoreNode();
    RankData* record = ScreenShotManager::getInstance()->getData(_currentPage);
    if (!record) return;
    float x = _frameRect.minX(), y = _frameRect.minY(), w = _frameRect.size.width, h = _frameRect.size.height;
    auto label = eng::Label::create(std::to_string(record->getScore()), kFontPixel, 0.75f * 0.1f * h,
                                    {0.5f * w, 0.1f * h}, eng::HAlign::Center, eng::VAlign::Center);
    label->setAnchorPoint({0.5f, 0.5f});
    // The middle of the strip below the snapshot: in a frame 400 high the centre is at 50, and the
    // box, 40 high, reaches from 30 to 70.
    label->setPosition(x + 0.5f * w, y + 0.125f * h);
    label->setVisible(false);
    _scoreNode = addChild(std::move(label), kSnapShotZ);
}

std::string GalleryLayer::pageText() const {
    // Page 2 of 5 reads "2/5".
    return std::to_string(_currentPage) + "/" + std::to_string(_recordCount);
}

void GalleryLayer::createPageNode() {
    removePageNode();
    float x = _frameRect.minX(), y = _frameRect.minY(), w = _frameRect.size.width, h = _frameRect.size.height;
    auto label = eng::Label::create(pageText(), kFontPixel, 0.75f * 0.1f * h, {0.5f * w, 0.1f * h},
                                    eng::HAlign::Left, eng::VAlign::Center);
    label->setAnchorPoint({0, 1});
    // Both margins use the width, so the gap to the left edge equals the gap to the top.
    label->setPosition(x + 0.05f * w, y + h - 0.05f * w);
    label->enableShadow({0, 0, 0, 255}, {1, -1}, 10);
    label->setVisible(false);
    // One level above the snapshot, so that a tall one does not cover the number.
    _pageNode = addChild(std::move(label), kSnapShotZ + 1);
}

void GalleryLayer::createArrowNodes() {
    removeArrowNodes();
    // The score label's box, also when the page has no label.
    float x = _frameRect.minX(), y = _frameRect.minY(), w = _frameRect.size.width, h = _frameRect.size.height;
    eng::Rect box = _scoreNode ? _scoreNode->boundingBox()
                               : eng::Rect(x + 0.25f * w, y + 0.125f * h - 0.05f * h, 0.5f * w, 0.1f * h);
    // Twice the height of the score's box: a box 40 high with its lower edge at 30 gives arrows of
    // 80 by 80, centred at 30 + 16 = 46.
    float s = 2 * box.size.height;
    float ay = box.minY() + 0.4f * box.size.height;
    auto make = [&](int type, eng::Vec2 anchor, float ax) {
        auto arrow = ArrowButtonNode::create();
        arrow->setAnchorPoint(anchor);
        arrow->setContentSize({s, s});
        arrow->setPosition(ax, ay);
        arrow->initialize(type);
        arrow->setVisible(false);
        return addChild(std::move(arrow), kSnapShotZ + 1);
    };
    // The arrows flank the score, each touching its box with the inner edge. For a box from x 100
    // to 300 and a size of 80, the left one covers 20 to 100 and the right one 300 to 380.
    _leftArrow = make(ArrowButtonNode::ARROW_LEFT, {1, 0.5f}, box.minX());
    _rightArrow = make(ArrowButtonNode::ARROW_RIGHT, {0, 0.5f}, box.maxX());
}

void GalleryLayer::removeFrameNode() {
    removeNode(_frameNode);
    removeNode(_overlayNode);
}
void GalleryLayer::removeButtonNode() {
    removeNode(_closeButton);
}
void GalleryLayer::removeEmptyNodes() {
    removeNode(_emptyLabel);
    removeNode(_emptyNode);
}
void GalleryLayer::removeSnapShotNode() {
    removeNode(_snapShotNode);
}
void GalleryLayer::removeScoreNode() {
    removeNode(_scoreNode);
}
void GalleryLayer::removePageNode() {
    removeNode(_pageNode);
}
void GalleryLayer::removeArrowNodes() {
    removeNode(_rightArrow);
    removeNode(_leftArrow);
}

void GalleryLayer::onShowDone() {
    LayerBase::onShowDone();
    showFrameNode();
}

void GalleryLayer::showFrameNode() {
    // The rest is handed over as a callback, so showPopupFrame decides when the buttons and
    // contents follow.
    showPopupFrame(_frameNode, _overlayNode, [this] { showButtonNode(); });
}

void GalleryLayer::showButtonNode() {
    showElements();
    popVertically(_closeButton, 0, 0.1);
}

void GalleryLayer::showElements() {
    // One list serves both the empty and the filled gallery; pieces that were not created are null
    // and skipped.
    eng::Node* pieces[] = {_scoreNode,  _snapShotNode, _pageNode, _leftArrow,
                           _rightArrow, _emptyLabel,   _emptyNode};
    for (eng::Node* n : pieces) {
        if (!n) continue;
        // Pictures were scaled to fit: they return to their own scale.
        bool picture = n == _snapShotNode || n == _emptyNode;
        popVertically(n, 0.05, 0.1, picture ? n->scaleY() : 1.0f);
    }
}

void GalleryLayer::nextPage() {
    if (_recordCount <= 1) return;
    // Wraps around: with 3 records, page 3 is followed by page 1.
    _currentPage = _currentPage >= _recordCount ? 1 : _currentPage + 1;
    updatePage();
}

void GalleryLayer::prevPage() {
    if (_recordCount <= 1) return;
    // Wraps the other way: page 1 of 3 goes to page 3.
    _currentPage = _currentPage <= 1 ? _recordCount : _currentPage - 1;
    updatePage();
}

void GalleryLayer::updatePage() {
    // The old snapshot fades out on its own; it leaves the layer when the fade ends.
    if (_snapShotNode) {
        eng::Sprite* old = _snapShotNode;
        // Cleared before createSnapShotNode runs, since that first removes whatever the member
        // points to and would cut the fade short.
        _snapShotNode = nullptr;
        old->stopAllActions();
        old->runAction(eng::Sequence::create(eng::FadeTo::create(0.15, 0), eng::removeSelfAction()));
    }
    createSnapShotNode();
    if (_snapShotNode) {
        _snapShotNode->setOpacity(0);
        // createSnapShotNode leaves the picture hidden for the opening sequence, which does not
        // run again on a page change, so it is shown here.
        _snapShotNode->setVisible(true);
        _snapShotNode->runAction(eng::FadeTo::create(0.15, 255));
    }
    if (RankData* record = ScreenShotManager::getInstance()->getData(_currentPage); record && _scoreNode)
        _scoreNode->setString(std::to_string(record->getScore()));
    if (_pageNode) _pageNode->setString(pageText());
}

void GalleryLayer::closeGallery() {
    // The layer does not remove itself; it only posts the event.
    eng::stage().events().post(Events::HIDE_GALLERY);
}

bool GalleryLayer::onTouchBegin(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    _touchState = TOUCH_NONE;
    // Close is tested first and wins where boxes overlap. A touch that hits no button returns
    // false.
    if (_closeButton && _closeButton->containsPoint(p)) {
        _touchState = TOUCH_CLOSE;
        _closeButton->select();
    } else if (_leftArrow && _leftArrow->containsPoint(p)) {
        _touchState = TOUCH_LEFT;
        _leftArrow->select();
    } else if (_rightArrow && _rightArrow->containsPoint(p)) {
        _touchState = TOUCH_RIGHT;
        _rightArrow->select();
    }
    return _touchState != TOUCH_NONE;
}

// Nothing follows the finger; onTouchEnd looks only at where it is lifted.
void GalleryLayer::onTouchDrag(const eng::Touch& /*touch*/) {}

void GalleryLayer::onTouchEnd(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    if (_closeButton) _closeButton->unselect();
    if (_leftArrow) _leftArrow->unselect();
    if (_rightArrow) _rightArrow->unselect();
    // Copied and cleared before acting, so the state is already back to TOUCH_NONE when a page
    // changes or the close event goes out.
    int state = _touchState;
    _touchState = TOUCH_NONE;
    // A button acts only if the touch began on it and ends on it; sliding off before release
    // cancels.
    if (state == TOUCH_RIGHT && _rightArrow && _rightArrow->containsPoint(p))
        nextPage();
    else if (state == TOUCH_LEFT && _leftArrow && _leftArrow->containsPoint(p))
        prevPage();
    else if (state == TOUCH_CLOSE && _closeButton && _closeButton->containsPoint(p))
        closeGallery();
}

std::vector<LayerBase::ButtonInfo> GalleryLayer::getButtonInfos() const {
    std::vector<ButtonInfo> infos;
    // Hidden buttons are left out, so nothing is listed before it has been shown. The ids are the
    // TOUCH_ values.
    if (_closeButton && _closeButton->isVisible()) infos.push_back(buttonInfo(TOUCH_CLOSE, _closeButton));
    if (_rightArrow && _rightArrow->isVisible()) infos.push_back(buttonInfo(TOUCH_RIGHT, _rightArrow));
    if (_leftArrow && _leftArrow->isVisible()) infos.push_back(buttonInfo(TOUCH_LEFT, _leftArrow));
    return infos;
}
