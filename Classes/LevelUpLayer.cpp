/*
 * Builds the level banner hidden and then reveals it in a chain: the slide-in's end starts the
 * frame, the frame's end starts the title, and the title's end starts the comment. Title and
 * comment are laid out as fractions of the frame's box, so the frame must be created first. A
 * timer started with the chain posts the request to close; the main scene answers with the
 * slide-out, whose end cancels whatever is left of the timer.
 */
#include "LevelUpLayer.h"

#include "AudioManager.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "RewardManager.h"
#include "StringManager.h"

#include "engine/core/Actions.h"
#include "engine/core/Stage.h"

namespace {

// Names the timer, so that onHideDone can cancel it.
constexpr const char* kCloseKey = "closeWindow";

} // namespace

void LevelUpLayer::onInitialize(LAYERTYPE type, int level) {
    setLayerType(type);
    setLevel(level);
    createFrameNode();
    createTitleNode(level);
    createCommentNode(level);
}

int LevelUpLayer::getLevelNumber(int level) {
    // Level 1 gives 1 << 2 = 4, level 3 gives 16 and level 11 gives 4096; level 0 or 12 falls back
    // to 2.
    return level >= 1 && level <= 11 ? 1 << (level + 1) : 2;
}

std::string LevelUpLayer::getTitleText(const std::string& format, int number) {
    std::string text = format;
    const std::string placeholder = "{numbers}";
    // A format without the placeholder is returned unchanged. "Reached {numbers}!" with 16 becomes
    // "Reached 16!".
    if (auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), std::to_string(number));
    return text;
}

std::pair<std::string, float> LevelUpLayer::getCommentText(std::string text, float boxH, bool korean) {
    // For a box 100 high the size is 50 in Korean and 46.5 otherwise; a text that carried the
    // marker gets 42.5 in either case. The marker is taken out without putting a line break in its
    // place.
    float size = (korean ? 0.5f : 0.465f) * boxH;
    const std::string marker = "{line}";
    if (auto at = text.find(marker); at != std::string::npos) {
        text.erase(at, marker.size());
        size = 0.425f * boxH;
    }
    return {text, size};
}

// Without the frame picture the banner still lays out in the band the frame would take.
eng::Rect LevelUpLayer::frameBox() const {
    if (_frameNode) return _frameNode->boundingBox();
    eng::Size cs = contentSize();
    // On a layer 640 wide the band is 608 x 152 and starts at x = 320 - 304 = 16, flush with the
    // top edge.
    float w = 0.95f * cs.width, h = 0.25f * w;
    return {0.5f * cs.width - w / 2, cs.height - h, w, h};
}

void LevelUpLayer::createFrameNode() {
    removeFrameNode();
    eng::Size cs = contentSize();
    if (auto frame = createPicture("ui/frame_levelup.png"); frame && frame->contentSize().width > 0) {
        frame->setAnchorPoint({0.5f, 0.5f});
        // One scale fits the width and the height follows from the picture's shape. The width
        // check above keeps this from dividing by zero.
        frame->setScale(0.95f * cs.width / frame->contentSize().width);
        float h = frame->contentSize().height * frame->scaleY();
        frame->setPosition(0.5f * cs.width, cs.height - h / 2);
        frame->setVisible(false);
        _frameNode = addChild(std::move(frame), 1);
    }
    // Read after the frame was added, so that the overlay takes the real frame's height and centre
    // when there is one.
    eng::Rect f = frameBox();
    if (auto overlay = createNineSlicePicture("ui/frame_overlay.png")) {
        overlay->setAnchorPoint({0.5f, 0.5f});
        overlay->setContentSize({cs.width, f.size.height});
        overlay->setPosition(f.midX(), f.midY());
        overlay->setOpacity(150);
        overlay->setVisible(false);
        _overlayNode = addChild(std::move(overlay), 0);
    }
}

void LevelUpLayer::createTitleNode(int level) {
    removeTitleNode();
    eng::Rect f = frameBox();
    float x = f.minX(), y = f.minY(), w = f.size.width, h = f.size.height;
    std::string text =
        getTitleText(StringManager::getInstance()->getString("text_levelup"), getLevelNumber(level));
    auto label = eng::Label::create(text, kFontBold, 0.2455f * h, {0.75f * w, 0.491f * h}, eng::HAlign::Left,
                                    eng::VAlign::Center);
    label->setAnchorPoint({0, 0.5f});
    // The label is anchored at half its height, so half of 0.491 is added to the lower edge at
    // 0.462. The title fills the band from 0.462 to 0.953 of the frame, above the comment's 0.052
    // to 0.432.
    label->setPosition(x + 0.225f * w, y + 0.462f * h + 0.2455f * h);
    label->setTextColor({0, 186, 255, 255});
    label->setVisible(false);
    _titleNode = addChild(std::move(label), 2);
}

void LevelUpLayer::createCommentNode(int level) {
    removeCommentNode();
    RewardData* row = RewardManager::getInstance()->getData(GameManager::getInstance()->getCityType(), level);
    // A level without a reward row gets no comment; showCommentNode then ends the chain quietly.
    if (!row) return;
    eng::Rect f = frameBox();
    float x = f.minX(), y = f.minY(), w = f.size.width, h = f.size.height;
    auto [text, size] = getCommentText(StringManager::getInstance()->getString(row->getRewardDesc()),
                                       0.38f * h, GameManager::getInstance()->getKorean());
    auto label = eng::Label::create(text, kFontBold, size, {0.75f * w, 0.38f * h}, eng::HAlign::Left,
                                    eng::VAlign::Center);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(x + 0.225f * w, y + 0.052f * h + 0.19f * h);
    label->setTextColor({89, 89, 89, 255});
    label->setVisible(false);
    _commentNode = addChild(std::move(label), 2);
}

void LevelUpLayer::onShowDone() {
    LayerBase::onShowDone();
    showFrameNode();
    // The six seconds run from the end of the slide-in and include the pop-in animations.
    scheduleOnce([this] { closeWindow(6.0f); }, 6.0f, kCloseKey);
}

void LevelUpLayer::onHideDone() {
    // A banner hidden early, for example on the way to the menu, must not ask to be closed after
    // it has gone.
    unschedule(kCloseKey);
    LayerBase::onHideDone();
}

void LevelUpLayer::closeWindow(float /*dt*/) {
    int limit = RewardManager::getInstance()->getLimitLevel(GameManager::getInstance()->getCityType());
    // The flag tells the main scene to clear the game as well as hide the banner.
    eng::stage().events().post(Events::HIDE_LEVELUP, getLevel() == limit);
}

void LevelUpLayer::showFrameNode() {
    if (_overlayNode) {
        _overlayNode->stopAllActions();
        _overlayNode->setScale(0);
        _overlayNode->setVisible(true);
        _overlayNode->runAction(eng::ScaleTo::create(0.3, 1));
    }
    if (_frameNode) {
        // The fitted scale is read before it is set to 0; growing to 1 instead would lose the fit
        // to the layer's width.
        float s = _frameNode->scale();
        _frameNode->stopAllActions();
        _frameNode->setScale(0);
        _frameNode->setVisible(true);
        _frameNode->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.1), eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, s), 2.0),
            eng::CallFunc::create([this] { showTitleNode(); })));
    } else {
        // Without a frame the title starts at once, so the chain still runs.
        showTitleNode();
    }
    AudioManager::getInstance()->playAudio(11);
}

void LevelUpLayer::showTitleNode() {
    AudioManager::getInstance()->playAudio(20);
    if (!_titleNode) return;
    // Read before the height is squashed, as it is the value the title springs back to.
    float sy = _titleNode->scaleY();
    _titleNode->setScaleY(0);
    _titleNode->setVisible(true);
    _titleNode->runAction(eng::Sequence::create(
        eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, _titleNode->scaleX(), sy), 0.3),
        eng::CallFunc::create([this] { showCommentNode(); })));
}

void LevelUpLayer::showCommentNode() {
    if (!_commentNode) return;
    _commentNode->setScaleY(0);
    _commentNode->setVisible(true);
    _commentNode->runAction(
        eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, _commentNode->scaleX(), 1), 0.3));
}

void LevelUpLayer::removeFrameNode() {
    removeNode(_frameNode);
    removeNode(_overlayNode);
}

void LevelUpLayer::removeTitleNode() {
    removeNode(_titleNode);
}

void LevelUpLayer::removeCommentNode() {
    removeNode(_commentNode);
}
