/*
 * Builds a result screen's nodes in onInitialize, hidden or idle, and then reveals them step by
 * step. Layout runs in dependency order: buttons are placed on the frame, scores above the first
 * button, and the title above the new-best label, so the create methods must keep their order.
 * onShowDone starts the entrance, where each show method hands over to the next through an action
 * callback: frame, title with buttons, scores, new-best event, end. Touches share _pressed, which
 * remembers the type of the pressed button from touch begin to touch end.
 */
#include "ResultLayer.h"

#include "AudioManager.h"
#include "GameConstants.h"
#include "HudScore.h"
#include "PopupButtonNode.h"
#include "ScoreManager.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Texture.h"

namespace {

// Scores lie above the buttons (2) and the title (3); the ribbon takes 99 so that it stays behind
// the label it frames.
constexpr int kScoreZ = 100;
constexpr int kFireworksZ = 1000;
constexpr const char* kFireworksTexture = "effects/firework.png";

eng::ParticleParams fireworksParams(float angle) {
    eng::ParticleParams p;
    p.totalParticles = 130;
    // Kept after a burst: the screen starts them later and holds on to them.
    p.autoRemoveOnFinish = false;
    // Emission lasts a tenth of a second; at 600 particles a second that is about 60 per burst,
    // well below the cap of 130.
    p.duration = 0.1f;
    p.startSpin = 100, p.startSpinVar = 0;
    p.endSpin = 0, p.endSpinVar = 1440;
    p.startSize = 2.5f, p.startSizeVar = 5;
    p.endSize = 0, p.endSizeVar = 2.5f;
    p.speed = 250, p.speedVar = 100;
    p.emissionRate = 600;
    p.gravity = {0, -280};
    // Lifetimes spread from 3 to 7 seconds, so the particles keep falling long after the emission
    // has ended.
    p.life = 5, p.lifeVar = 2;
    p.angle = angle, p.angleVar = 20;
    return p;
}

} // namespace

void ResultLayer::onInitialize(LAYERTYPE type) {
    setLayerType(type);
    createFrameNode();
    createButtonNodes();
    createScoreNodes();
    createTitleNode();
    createFireworksNode();
}

// Falls back to the rectangle computed in createFrameNode when there is no frame node, so the rest
// of the layout still has a box to work from.
eng::Rect ResultLayer::frameBox() const {
    return _frameNode ? _frameNode->boundingBox() : _frameRect;
}

void ResultLayer::createFrameNode() {
    removeFrameNode();
    eng::Size cs = contentSize();
    // A layer 640 wide gives a frame of 480 by 576, centred; the value handed on below is then 576
    // + 640 - 480 = 736.
    float w = 0.75f * cs.width, h = 1.2f * w;
    _frameRect = {cs.width / 2 - w / 2, cs.height / 2 - h / 2, w, h};
    createPopupFrame({w, h}, h + cs.width - w, _frameNode, _overlayNode);
}

// Places the buttons from the subclass's specs, keeping their order in _buttons. Other methods
// rely on that order: createScoreNodes measures from the first button and showButtonNode times the
// chain on the last.
void ResultLayer::createButtonNodes() {
    removeButtonNodes();
    eng::Rect f = frameBox();
    float w = _frameNode ? _frameNode->contentSize().width : f.size.width;
    // With a frame 480 wide the button band is 120 high and the close icon measures 60 by 60.
    float t = w / 4;
    std::vector<ButtonSpec> specs = getButtonSpecs();
    size_t actions = 0;
    for (const ButtonSpec& s : specs)
        actions += s.type != PopupButtonNode::BUTTON_CLOSE_ICON;
    size_t index = 0;
    for (const ButtonSpec& s : specs) {
        auto button = PopupButtonNode::create();
        if (s.type == PopupButtonNode::BUTTON_CLOSE_ICON) {
            button->setAnchorPoint({1, 1});
            button->setContentSize({t / 2, t / 2});
            button->setPosition(f.maxX(), f.maxY());
        } else {
            // The action buttons share the bottom band of the frame, side by side.
            float bw = actions > 1 ? w / 2 : f.size.width;
            // The first action button goes to the left edge and any later one to the right edge,
            // so the row has room for two; a third would cover the second.
            bool right = index++ > 0;
            button->setAnchorPoint({right ? 1.0f : 0.0f, 1});
            button->setContentSize({bw, t});
            // The anchor is the top edge, so a button of height t placed at minY + t fills the
            // band down to the frame's bottom edge.
            button->setPosition(right ? f.maxX() : f.minX(), f.minY() + t);
        }
        // The size has to be set before this call, because initialize builds its content from it.
        button->initialize(s.type, s.dir);
        button->setVisible(false);
        _buttons.push_back(addChild(std::move(button), 2));
    }
}

void ResultLayer::createScoreNodes() {
    removeScoreNodes();
    eng::Rect f = frameBox();
    float sw = 0.65f * f.size.width, sh = sw / 6;
    // The scores stack upward from the top of the first button, which therefore has to be an
    // action button; without buttons they start at the frame's bottom.
    float top = _buttons.empty() ? f.minY() : _buttons.front()->boundingBox().maxY();
    auto* scores = ScoreManager::getInstance();
    auto make = [&](HudScore::ScoreType type, float y, int value) {
        auto widget = HudScore::create();
        widget->setAnchorPoint({0.5f, 0.5f});
        widget->setContentSize({sw, sh});
        widget->setPosition(f.midX(), y);
        widget->initialize(type);
        widget->updateScore(value, 0);
        widget->setVisible(false);
        return addChild(std::move(widget), kScoreZ);
    };
    // For a frame 480 wide sh is 52, so best is centred 52 above the base and current 104 above
    // it. The two rows meet at 78 without overlapping.
    _bestScoreNode = make(HudScore::SCORE_BEST, top + sh, scores->getBestScore());
    _curScoreNode = make(HudScore::SCORE_CURRENT, top + 2 * sh, scores->getCurScore());

    auto label = eng::Label::create(StringManager::getInstance()->getString("message_highscore"), kFontBold,
                                    0.5f * sh, {f.size.width, sh}, eng::HAlign::Center, eng::VAlign::Center);
    label->setAnchorPoint({0.5f, 0});
    // The label's anchor is its bottom edge, which leaves half a row of space above the current
    // score.
    label->setPosition(f.midX(), _curScoreNode->boundingBox().maxY() + 0.5f * sh);
    label->setVisible(false);
    _highScoreNode = addChild(std::move(label), kScoreZ);

    // The width test guards the division that scales the ribbon to 70 percent of the frame's
    // width.
    if (auto ribbon = createPicture("ui/record_ribbon.png"); ribbon && ribbon->contentSize().width > 0) {
        ribbon->setAnchorPoint({0.5f, 1});
        ribbon->setScale(0.7f * f.size.width / ribbon->contentSize().width);
        ribbon->setPosition(_highScoreNode->position().x, _highScoreNode->boundingBox().maxY() + 0.25f * sh);
        ribbon->setVisible(false);
        _ribbonNode = addChild(std::move(ribbon), kScoreZ - 1);
    }
}

// Centres the title between the new-best label and the frame's top edge, so the scores have to
// exist first; without a label the gap is measured from the frame's middle.
void ResultLayer::createTitleNode() {
    removeTitleNode();
    auto title = createPicture(getTitleName());
    if (!title || title->contentSize().width <= 0) return;
    eng::Rect f = frameBox();
    float labelTop = _highScoreNode ? _highScoreNode->boundingBox().maxY() : f.midY();
    title->setAnchorPoint({0.5f, 0.5f});
    title->setScale(0.9f * f.size.width / title->contentSize().width);
    title->setPosition(f.midX(), (labelTop + f.maxY()) / 2);
    title->setVisible(false);
    _titleNode = addChild(std::move(title), 3);
}

void ResultLayer::createFireworksNode() {
    removeFireworksNode();
    // A missing texture file is only logged; both systems are still created, with a null texture.
    std::shared_ptr<eng::Texture> texture;
    if (eng::files().isResourceFile(kFireworksTexture))
        texture = eng::textureCache().load(kFireworksTexture);
    else
        eng::warnf("Could not found file : %s", kFireworksTexture);
    eng::Size cs = contentSize();
    auto make = [&](eng::Vec2 at, float angle) {
        auto fireworks = eng::ParticleSystem::create(fireworksParams(angle), texture);
        fireworks->setPosition(at);
        // Stopped at once so that nothing is emitted until startFireworks resets the systems.
        fireworks->stopSystem();
        return addChild(std::move(fireworks), kFireworksZ);
    };
    // The two bursts mirror each other from the right and left edges at mid-height: 60 is 180 -
    // 120.
    _fireworks1 = make({cs.width, cs.height / 2}, 120);
    _fireworks2 = make({0, cs.height / 2}, 60);
}

void ResultLayer::removeFrameNode() {
    removeNode(_frameNode);
    removeNode(_overlayNode);
}

void ResultLayer::removeButtonNodes() {
    while (!_buttons.empty()) {
        if (_buttons.back()) _buttons.back()->removeFromParent();
        _buttons.pop_back();
    }
    // Forgets a press in progress, since its button no longer exists when the finger lifts.
    _pressed = 0;
}

void ResultLayer::removeScoreNodes() {
    removeNode(_ribbonNode);
    removeNode(_highScoreNode);
    removeNode(_curScoreNode);
    removeNode(_bestScoreNode);
}

void ResultLayer::removeTitleNode() {
    removeNode(_titleNode);
}

void ResultLayer::removeFireworksNode() {
    removeNode(_fireworks2);
    removeNode(_fireworks1);
}

void ResultLayer::onShowDone() {
    LayerBase::onShowDone();
    showFrameNode();
}

void ResultLayer::onHideDone() {
    LayerBase::onHideDone();
}

void ResultLayer::showFrameNode() {
    // The callback continues the chain with the buttons, while the sound plays right away with the
    // frame.
    showPopupFrame(_frameNode, _overlayNode, [this] { showButtonNode(); });
    AudioManager::getInstance()->playAudio(getFrameSound());
}

void ResultLayer::showTitleNode() {
    if (!_titleNode) return;
    // The fitted scale is read before it is zeroed, because the animation has to end at that value
    // and not at 1.
    float sy = _titleNode->scaleY();
    _titleNode->stopAllActions();
    _titleNode->setScaleY(0);
    _titleNode->setVisible(true);
    _titleNode->runAction(
        eng::EaseElasticOut::create(eng::ScaleTo::create(0.2, _titleNode->scaleX(), sy), 0.3));
}

void ResultLayer::showButtonNode() {
    showTitleNode();
    for (PopupButtonNode* b : _buttons)
        popVertically(b, 0, 0.1);
    // The chain goes on when the close button (the last) has appeared.
    if (_buttons.empty()) {
        showScoreNode();
        return;
    }
    PopupButtonNode* last = _buttons.back();
    last->runAction(eng::Sequence::create(eng::DelayTime::create(0.1),
                                          eng::CallFunc::create([this] { showScoreNode(); })));
}

// The current score pops up without a callback; the best score carries the chain, calling the next
// step after 0.05 + 0.1 + 0.05 = 0.2 seconds.
void ResultLayer::showScoreNode() {
    popVertically(_curScoreNode, 0, 0.1);
    if (!_bestScoreNode) {
        showBestEventNode();
        return;
    }
    _bestScoreNode->stopAllActions();
    _bestScoreNode->setScaleY(0);
    _bestScoreNode->setVisible(true);
    _bestScoreNode->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.05), eng::ScaleTo::create(0.1, _bestScoreNode->scaleX(), 1),
        eng::DelayTime::create(0.05), eng::CallFunc::create([this] { showBestEventNode(); })));
}

void ResultLayer::startFireworks() {
    if (_fireworks1) _fireworks1->resetSystem();
    if (_fireworks2) _fireworks2->resetSystem();
}

// Every path ends in showBestEventNodeDone: directly without a new best, otherwise from the
// label's callback. The ribbon's animation runs beside it and has no say in the timing.
void ResultLayer::showBestEventNode() {
    if (firesAlways()) startFireworks();
    if (!ScoreManager::getInstance()->isHighScore() || !_highScoreNode) {
        showBestEventNodeDone();
        return;
    }
    _highScoreNode->stopAllActions();
    _highScoreNode->setScaleY(0);
    _highScoreNode->setVisible(true);
    _highScoreNode->runAction(eng::Sequence::create(
        eng::EaseElasticOut::create(eng::ScaleTo::create(0.2, _highScoreNode->scaleX(), 1), 0.3),
        eng::CallFunc::create([this] { showBestEventNodeDone(); })));
    if (_ribbonNode) {
        float sy = _ribbonNode->scaleY();
        _ribbonNode->stopAllActions();
        _ribbonNode->setScaleY(0);
        _ribbonNode->setVisible(true);
        _ribbonNode->runAction(
            eng::EaseElasticOut::create(eng::ScaleTo::create(0.2, _ribbonNode->scaleX(), sy), 0.3));
    }
    // Screens that always fire have done so above; the test avoids restarting their burst.
    if (!firesAlways()) startFireworks();
    AudioManager::getInstance()->playAudio(20);
}

void ResultLayer::showBestEventNodeDone() {
    // The label is visible only after a new best; it then blinks in a one-second cycle, half
    // fading out and half fading in.
    if (_highScoreNode && _highScoreNode->isVisible()) {
        _highScoreNode->runAction(eng::RepeatForever::create([]() -> std::unique_ptr<eng::Action> {
            return eng::Sequence::create(eng::FadeTo::create(0.5, 0), eng::FadeTo::create(0.5, 255));
        }));
    }
    ServiceManager::getInstance()->showInterstitial();
}

// The first button containing the point wins, so list order settles overlaps. A miss returns false
// and leaves _pressed at 0.
bool ResultLayer::onTouchBegin(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    _pressed = 0;
    for (PopupButtonNode* b : _buttons) {
        if (b->containsPoint(p)) {
            _pressed = b->getType();
            b->select();
            return true;
        }
    }
    return false;
}

// Sliding off a button does not deselect it; only the release position counts.
void ResultLayer::onTouchDrag(const eng::Touch& /*touch*/) {}

// Runs a button only when the release lands on the one that was pressed. Buttons are matched by
// type, so the types on one screen have to be unique.
void ResultLayer::onTouchEnd(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    for (PopupButtonNode* b : _buttons)
        b->unselect();
    int pressed = _pressed;
    // Cleared before the handler runs, and the loop returns straight after it, so no iterator is
    // used if the handler removes the buttons.
    _pressed = 0;
    for (PopupButtonNode* b : _buttons) {
        if (b->getType() == pressed) {
            if (b->containsPoint(p)) runButton(pressed);
            return;
        }
    }
}

std::vector<LayerBase::ButtonInfo> ResultLayer::getButtonInfos() const {
    std::vector<ButtonInfo> infos;
    // Buttons that the entrance has not revealed yet are left out.
    for (PopupButtonNode* b : _buttons)
        if (b->isVisible()) infos.push_back(buttonInfo(b->getType(), b));
    return infos;
}
