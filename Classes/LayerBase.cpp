/*
 * Moves a screen between its home position and a place beyond one edge, and holds the picture,
 * button and pop-up helpers that the screens share. The eight show and hide methods choose two
 * points and pass them to runSlide, which ends in onShowDone or onHideDone. The end of a hide
 * posts the event on which the main scene removes the layer, so hiding is also the way to get rid
 * of one.
 */
#include "LayerBase.h"

#include "ButtonBase.h"
#include "GameConstants.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"

namespace {

// Marks the slide among the layer's actions, so that a new slide can stop the old one and leave
// other actions running.
constexpr int kSlideTag = 0x51de;

} // namespace

LayerBase::LayerBase() : _homeRect(eng::stage().visibleOrigin(), eng::stage().visibleSize()) {}

// The post comes last because the main scene answers it by removing this layer.
void LayerBase::onHideDone() {
    setDisplay(false);
    if (const char* name = getRemoveEventName(getLayerType())) eng::stage().events().post(name);
}

const char* LayerBase::getRemoveEventName(LAYERTYPE type) {
    switch (type) {
    case LAYER_PLAY:
        return Events::REMOVE_PLAY;
    case LAYER_HUD:
        return Events::REMOVE_HUD;
    case LAYER_GAMEOVER:
        return Events::REMOVE_GAMEOVER;
    case LAYER_GAMECLEAR:
        return Events::REMOVE_GAMECLEAR;
    case LAYER_GAMEOPTION:
        return Events::REMOVE_GAMEOPTION;
    case LAYER_MAINOPTION:
        return Events::REMOVE_MAINOPTION;
    case LAYER_LEVELUP:
        return Events::REMOVE_LEVELUP;
    case LAYER_GALLERY:
        return Events::REMOVE_GALLERY;
    case LAYER_HELP:
        return Events::REMOVE_HELP;
    case LAYER_MESSAGEBOX:
        return Events::REMOVE_MESSAGEBOX;
    default:
        return nullptr;
    }
}

void LayerBase::runSlide(eng::Vec2 from, eng::Vec2 to, float d, bool show) {
    // Two slides at once would fight over the position, and the loser's end would still fire.
    stopActionByTag(kSlideTag);
    setPosition(from);
    // The layer counts as displayed from the first moment of a show, but until the last moment of
    // a hide. A pop-up that is sliding out therefore still keeps touches from what lies behind it.
    if (show) setDisplay(true);
    auto slide = eng::Sequence::create(eng::EaseOut::create(eng::MoveTo::create(d, to), 2.0),
                                       eng::CallFunc::create([this, show] {
                                           if (show)
                                               onShowDone();
                                           else
                                               onHideDone();
                                       }));
    slide->setTag(kSlideTag);
    runAction(std::move(slide));
}

// The off-screen coordinate is the bare size, not the origin shifted by it.
void LayerBase::showLayerFromLeft(float d) {
    // With a home rect at (0, 0) of 640 x 960 the layer starts at (-640, 0) and ends at (0, 0).
    auto [o, s] = _homeRect;
    runSlide({-s.width, o.y}, o, d, true);
}
void LayerBase::showLayerFromRight(float d) {
    auto [o, s] = _homeRect;
    runSlide({s.width, o.y}, o, d, true);
}
void LayerBase::showLayerFromUp(float d) {
    auto [o, s] = _homeRect;
    runSlide({o.x, s.height}, o, d, true);
}
void LayerBase::showLayerFromDown(float d) {
    auto [o, s] = _homeRect;
    runSlide({o.x, -s.height}, o, d, true);
}
void LayerBase::hideLayerToLeft(float d) {
    // A hide starts at the home position even if a show was still under way; the layer jumps there
    // first.
    auto [o, s] = _homeRect;
    runSlide(o, {-s.width, o.y}, d, false);
}
void LayerBase::hideLayerToRight(float d) {
    auto [o, s] = _homeRect;
    runSlide(o, {s.width, o.y}, d, false);
}
void LayerBase::hideLayerToUp(float d) {
    auto [o, s] = _homeRect;
    runSlide(o, {o.x, s.height}, d, false);
}
void LayerBase::hideLayerToDown(float d) {
    auto [o, s] = _homeRect;
    runSlide(o, {o.x, -s.height}, d, false);
}

std::unique_ptr<eng::Sprite> LayerBase::createPicture(const std::string& name) {
    if (!eng::files().isResourceFile(name)) {
        eng::warnf("Could not found file : %s", name.c_str());
        return nullptr;
    }
    return eng::Sprite::create(name);
}

std::unique_ptr<eng::Sprite> LayerBase::createNineSlicePicture(const std::string& name) {
    auto sprite = createPicture(name);
    // The stretching part is the middle fifth, from 0.4 to 0.6 on both axes, so the corners keep
    // their shape at any frame size.
    if (sprite) sprite->setCenterRectNormalized({0.4f, 0.4f, 0.2f, 0.2f});
    return sprite;
}

void LayerBase::letPictureGo(eng::Sprite* sprite) {
    if (sprite) sprite->setTexture(nullptr);
}

void LayerBase::takePictureBack(eng::Sprite* sprite, const std::string& name) {
    // A sprite that still has its texture is left alone, so calling this before each show costs no
    // second load.
    if (!sprite || sprite->texture() || !eng::files().isResourceFile(name)) return;
    if (auto picture = eng::textureCache().load(name)) sprite->setTexture(std::move(picture));
}

LayerBase::ButtonInfo LayerBase::buttonInfo(int id, const eng::Node* button) {
    ButtonInfo info;
    info.id = id;
    const eng::Node* parent = button->parent();
    eng::Rect box = button->boundingBox();
    // The bounding box is in the parent's coordinates. A box at (100, 50) of 80 x 40 gives the tap
    // point (140, 70), before the parent's transform takes both to world coordinates.
    eng::Vec2 tap = box.origin + eng::Vec2(box.size.width / 2, box.size.height / 2);
    // A ButtonBase names its own point, measured from the box's lower left corner, for shapes
    // whose centre might not press them.
    if (auto* b = dynamic_cast<const ButtonBase*>(button)) tap = box.origin + b->getTapPoint();
    if (parent) {
        eng::Affine toWorld = parent->nodeToWorldTransform();
        box = toWorld.applyToRect(box);
        tap = toWorld.apply(tap);
    }
    info.box = box;
    info.tap = tap;
    return info;
}

void LayerBase::createPopupFrame(eng::Size frameSize, float overlayHeight, eng::Sprite*& frame,
                                 eng::Sprite*& overlay) {
    eng::Size cs = contentSize();
    eng::Vec2 centre{cs.width / 2, cs.height / 2};
    // The two out-parameters are written only when their picture exists, so the caller must pass
    // in pointers that are already null or valid.
    if (auto f = createNineSlicePicture("ui/frame_popup.png")) {
        f->setAnchorPoint({0.5f, 0.5f});
        f->setContentSize(frameSize);
        f->setPosition(centre);
        f->setColor({242, 159, 13});
        f->setVisible(false);
        frame = addChild(std::move(f), 1);
    }
    if (auto o = createNineSlicePicture("ui/frame_overlay.png")) {
        o->setAnchorPoint({0.5f, 0.5f});
        o->setContentSize({cs.width, overlayHeight});
        o->setPosition(centre);
        o->setOpacity(100);
        o->setVisible(false);
        overlay = addChild(std::move(o), 0);
    }
}

void LayerBase::showPopupFrame(eng::Sprite* frame, eng::Sprite* overlay, std::function<void()> done) {
    if (overlay) {
        overlay->stopAllActions();
        overlay->setScale(0);
        overlay->setVisible(true);
        overlay->runAction(eng::ScaleTo::create(0.3, 1));
    }
    if (!frame) {
        // Callers hang the rest of their entrance on `done`, so a missing frame picture must not
        // stop it.
        if (done) done();
        return;
    }
    frame->stopAllActions();
    frame->setScale(0);
    frame->setVisible(true);
    frame->runAction(eng::Sequence::create(eng::DelayTime::create(0.15),
                                           eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, 1), 2.0),
                                           eng::CallFunc::create([done = std::move(done)] {
                                               if (done) done();
                                           })));
}

void LayerBase::popVertically(eng::Node* node, double delay, double duration, float to) {
    if (!node) return;
    node->stopAllActions();
    node->setScaleY(0);
    node->setVisible(true);
    // The horizontal scale is read and handed back to the action, so only the height changes.
    // During a delay the node is visible but has no height.
    float sx = node->scaleX();
    if (delay > 0)
        node->runAction(
            eng::Sequence::create(eng::DelayTime::create(delay), eng::ScaleTo::create(duration, sx, to)));
    else
        node->runAction(eng::ScaleTo::create(duration, sx, to));
}
