/*
 * Animates the menu title with its aeroplane, and the banner that ends a game. showTitle pops the
 * title in and chains to showPlane, which flies the aeroplane to its resting point and chains to
 * idlePlane for an endless hover; hideTitle shrinks both and lets their pictures go. showBanner
 * darkens the board, plays the banner and then posts the event that opens the result screen,
 * carrying the caller's event object along. cancelBanners breaks that chain, and showTitle calls
 * it first. Nodes may be null when a picture failed to load, so the methods check before using
 * them.
 */
#include "HudLayer.h"

#include "AudioManager.h"
#include "GameConstants.h"

#include "engine/core/Actions.h"
#include "engine/core/Stage.h"

namespace {

constexpr int kOverlayZ = 500;
// Above the overlay, so the banner stays bright while the board behind it darkens.
constexpr int kBannerZ = 1000;
constexpr const char* kTitlePicture = "ui/title.png";
constexpr const char* kPlanePicture = "ui/airplane.png";

} // namespace

void HudLayer::onInitialize(LAYERTYPE type) {
    setLayerType(type);
    // The title comes before the aeroplane, which takes its position and drawing order from it.
    createTitleNode();
    createPlaneNode();
    createOverlayNode();
    createBannerNodes();
}

// Worked out from the unscaled picture, so the result is the same in the middle of an animation. A
// 500-wide title on a 1000-wide layer gets 0.8 × 1000 / 500 = 1.6.
float HudLayer::titleScale() const {
    if (!_titleNode || _titleNode->contentSize().width <= 0) return 1;
    return 0.8f * contentSize().width / _titleNode->contentSize().width;
}

// Fitted by height, unlike the title: 15% of the layer's height, or 1 if there is nothing to
// measure.
float HudLayer::planeScale() const {
    if (!_planeNode || _planeNode->contentSize().height <= 0) return 1;
    return 0.15f * contentSize().height / _planeNode->contentSize().height;
}

void HudLayer::createTitleNode() {
    removeTitleNode();
    auto title = createPicture(kTitlePicture);
    if (!title) return;
    eng::Size cs = contentSize();
    title->setAnchorPoint({0.5f, 0.5f});
    title->setPosition(0.5f * cs.width, 0.85f * cs.height);
    title->setVisible(false);
    _titleNode = addChild(std::move(title), 0);
    _titleNode->setScale(titleScale());
}

void HudLayer::createPlaneNode() {
    removePlaneNode();
    auto plane = createPicture(kPlanePicture);
    if (!plane) return;
    eng::Size cs = contentSize();
    plane->setAnchorPoint({0.5f, 0.5f});
    plane->setPosition(_titleNode ? _titleNode->position() : eng::Vec2(0.5f * cs.width, 0.85f * cs.height));
    plane->setVisible(false);
    // One step below the title (0 gives -1), so the aeroplane is drawn behind it and seems to
    // emerge from it.
    _planeNode = addChild(std::move(plane), (_titleNode ? _titleNode->localZOrder() : 0) - 1);
    _planeNode->setScale(planeScale());
}

void HudLayer::createOverlayNode() {
    removeOverlayNode();
    auto overlay = eng::ColorLayer::create({0, 0, 0, 255}, contentSize());
    overlay->setAnchorPoint({0, 0});
    overlay->setPosition(0, 0);
    // Fully transparent at rest; showBanner and cancelBanners fade it by opacity and don't touch
    // its visibility.
    overlay->setOpacity(0);
    _overlayNode = addChild(std::move(overlay), kOverlayZ);
}

void HudLayer::createBannerNodes() {
    removeBannerNodes();
    eng::Size cs = contentSize();
    auto make = [&](const char* name) -> eng::Sprite* {
        auto banner = createPicture(name);
        if (!banner) return nullptr;
        banner->setAnchorPoint({0.5f, 0.5f});
        if (banner->contentSize().width > 0) banner->setScale(0.9f * cs.width / banner->contentSize().width);
        banner->setPosition(cs.width / 2, cs.height / 2);
        banner->setVisible(false);
        return addChild(std::move(banner), kBannerZ);
    };
    _noMoreMovesNode = make("ui/title_nomoremoves.png");
    _clearNode = make("ui/title_perfect.png");
}

void HudLayer::removeTitleNode() {
    removeNode(_titleNode);
}

void HudLayer::removePlaneNode() {
    removeNode(_planeNode);
}

void HudLayer::removeOverlayNode() {
    removeNode(_overlayNode);
}

void HudLayer::removeBannerNodes() {
    removeNode(_clearNode);
    removeNode(_noMoreMovesNode);
}

void HudLayer::showTitle() {
    // Back in the menu, an ended game's banner must not open its result screen over what follows.
    cancelBanners();
    if (!_titleNode) return;
    // The second before it pops in is time enough to decode it; the aeroplane follows it.
    takePictureBack(_titleNode, kTitlePicture);
    // An unfinished hidePlane would end by letting the picture go, so it is stopped before the
    // picture is taken back.
    if (_planeNode) _planeNode->stopAllActions();
    takePictureBack(_planeNode, kPlanePicture);
    _titleNode->stopAllActions();
    _titleNode->setScale(0);
    _titleNode->setVisible(true);
    // One second of waiting, one second of elastic growth, then the aeroplane, which needs the
    // title at full size to find its resting point.
    _titleNode->runAction(
        eng::Sequence::create(eng::DelayTime::create(1.0),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, titleScale()), 0.3),
                              eng::CallFunc::create([this] { showPlane(); })));
}

// A banner can be pending in two ways: as a timer when its picture is missing, or as an action on
// a visible node. Both are cleared here. Stopping the action also drops its final callback, which
// would have posted the event.
void HudLayer::cancelBanners() {
    for (const char* eventName : {Events::SHOW_GAMEOVER, Events::SHOW_GAMECLEAR})
        unschedule(bannerTimerKey(eventName));
    for (eng::Sprite* banner : {_noMoreMovesNode, _clearNode}) {
        // showBanner makes a banner visible at its start and hides it at its end, so a hidden one
        // has nothing to cancel.
        if (!banner || !banner->isVisible()) continue;
        banner->stopAllActions();
        banner->setVisible(false);
        if (_overlayNode) {
            _overlayNode->stopAllActions();
            _overlayNode->runAction(eng::FadeTo::create(0.2, 0));
        }
    }
}

// One key per event lets cancelBanners find the timer that showBanner set. It also keeps the two
// banners' timers apart.
std::string HudLayer::bannerTimerKey(const char* eventName) {
    return std::string("banner_") + eventName;
}

// Where the aeroplane hovers: by the title's lower-left, measured on the title at rest.
eng::Vec2 HudLayer::planeRestPoint() const {
    // A title box at (100, 1300) of 800 by 200 gives (180, 1330). While the title is still scaled
    // to 0 the box is empty and the point would be wrong.
    eng::Rect b = _titleNode ? _titleNode->boundingBox() : eng::Rect();
    return {b.minX() + 0.1f * b.size.width, b.minY() + 0.15f * b.size.height};
}

void HudLayer::showPlane() {
    if (!_planeNode) return;
    _planeNode->stopAllActions();
    _planeNode->setScale(0);
    // The flight starts at the title's centre, or wherever the aeroplane stands if there is no
    // title.
    eng::Vec2 p = _titleNode ? _titleNode->position() : _planeNode->position();
    _planeNode->setPosition(p);
    _planeNode->setVisible(true);
    float w = _planeNode->contentSize().width, h = _planeNode->contentSize().height;
    eng::Vec2 rest = planeRestPoint();
    // Growth and flight run together for half a second. The curve first drops below the start,
    // then swings left to the resting point, where the hover takes over.
    _planeNode->runAction(
        eng::Sequence::create(eng::Spawn::create(eng::ScaleTo::create(0.5, planeScale()),
                                                 eng::BezierTo::create(0.5, {p.x, p.y - 0.5f * h},
                                                                       {p.x - 0.5f * w, p.y - h}, rest)),
                              eng::CallFunc::create([this] { idlePlane(); })));
}

void HudLayer::idlePlane() {
    if (!_planeNode) return;
    eng::Vec2 rest = planeRestPoint();
    // The scaled height is read once, after the growth has ended, so the hover's range suits the
    // size on screen.
    float h = _planeNode->boundingBox().size.height;
    // Each round gets a fresh sequence. Both moves go to absolute points, so the aeroplane doesn't
    // drift however long it hovers.
    _planeNode->runAction(eng::RepeatForever::create([rest, h]() -> std::unique_ptr<eng::Action> {
        return eng::Sequence::create(eng::MoveTo::create(1.0, {rest.x, rest.y + 0.1f * h}),
                                     eng::MoveTo::create(1.0, rest));
    }));
}

void HudLayer::hidePlane() {
    if (!_planeNode) return;
    // Ends the hover or an unfinished flight, which would otherwise go on alongside the shrinking.
    _planeNode->stopAllActions();
    // The picture is let go after the shrinking, as it is still on screen until then.
    _planeNode->runAction(eng::Sequence::create(eng::ScaleTo::create(0.2, 0),
                                                eng::CallFunc::create([this] { letPictureGo(_planeNode); })));
}

void HudLayer::hideTitle() {
    hidePlane();
    if (!_titleNode) return;
    // This also drops a pending showPlane call, so the aeroplane can't appear after the title was
    // told to hide.
    _titleNode->stopAllActions();
    _titleNode->runAction(eng::Sequence::create(eng::ScaleTo::create(0.2, 0),
                                                eng::CallFunc::create([this] { letPictureGo(_titleNode); })));
}

void HudLayer::showNoMoreMoves(const eng::EventObject& object) {
    showBanner(_noMoreMovesNode, 21, Events::SHOW_GAMEOVER, object);
}

void HudLayer::showClearGame(const eng::EventObject& object) {
    showBanner(_clearNode, 22, Events::SHOW_GAMECLEAR, object);
}

// Both endings share this sequence and differ in picture, sound and event.
void HudLayer::showBanner(eng::Sprite* banner, int sound, const char* eventName,
                          const eng::EventObject& object) {
    // The delay equals the banner's own run: 0.5 s growing, 2.0 s standing and 0.2 s shrinking
    // make 2.7 s.
    if (!banner) {
        // Without its picture the banner is skipped, but the result screen must still follow on time.
        scheduleOnce([eventName, object] { eng::stage().events().post(eventName, object); }, 2.7f,
                     bannerTimerKey(eventName));
        return;
    }
    // The full size is 70% of the layer's width: a 500-wide picture on a 1000-wide layer grows to
    // 1.4.
    float target =
        banner->contentSize().width > 0 ? 0.7f * contentSize().width / banner->contentSize().width : 1;
    banner->setScale(0);
    banner->setVisible(true);
    banner->stopAllActions();
    // The callback captures the event object by value, because the caller's reference may be gone
    // when it runs.
    banner->runAction(eng::Sequence::create(
        eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, target), 0.3), eng::DelayTime::create(2.0),
        eng::ScaleTo::create(0.2, 0), eng::CallFunc::create([this, banner, eventName, object] {
            banner->setVisible(false);
            // Fade before posting: a handler of the post may tear this layer down.
            if (_overlayNode) {
                _overlayNode->stopAllActions();
                _overlayNode->runAction(eng::FadeTo::create(0.2, 0));
            }
            eng::stage().events().post(eventName, object);
        })));
    AudioManager::getInstance()->playAudio(sound);
    if (_overlayNode) {
        _overlayNode->stopAllActions();
        // An opacity of 150 out of 255 darkens the board to about 59% and leaves it recognisable.
        _overlayNode->runAction(eng::FadeTo::create(0.2, 150));
    }
}
