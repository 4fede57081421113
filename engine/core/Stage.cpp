/*
 * Turns platform calls into work on a single scene. A frame size and a design resolution become
 * one covering scale and a crop offset, which frameToDesign uses to map input pixels. A step
 * advances the scheduler, then the actions, and then frees retired nodes, so code running inside
 * the step can drop a node it is still using. Touches belong to the first listener that claims
 * them, while keys go to all live key listeners.
 */
#include "engine/core/Stage.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/Texture.h"

#include <algorithm>

namespace eng {

namespace {
Stage* gStage = nullptr;
}

Stage::Stage() = default;

Stage::~Stage() {
    // Nodes unregister from this stage's managers as they die; do it while those still exist.
    _scene.reset();
    _graveyard.clear();
}

Stage& Stage::instance() {
    if (!gStage) gStage = new Stage();
    return *gStage;
}

void Stage::reset() {
    Stage* old = gStage;
    if (old) {
        // The old scene dies while gStage still names the old stage, so clean-up that calls
        // stage() reaches the managers its nodes registered with.
        old->_scene.reset();
        old->_graveyard.clear();
    }
    gStage = new Stage();
    delete old;
}

void Stage::setFrameSize(Size pixels) {
    // A frame below one pixel, as from a minimised window, would give a zero scale and later
    // divisions by it; the previous fit stays in force instead.
    if (pixels.width < 1 || pixels.height < 1) {
        log(LogLevel::Warning, "Ignoring frame size %.0fx%.0f", pixels.width, pixels.height);
        return;
    }
    _frameSize = pixels;
    updateFit();
}

void Stage::setDesignResolution(Size design) {
    if (design.width <= 0 || design.height <= 0) return;
    _design = design;
    updateFit();
}

Size Stage::visibleSizeFor(Size pixels, Size design) {
    // The larger ratio covers the frame. A 1080x1920 frame over a 320x480 design has ratios 3.375
    // and 4, so the scale is 4 and 270x480 units stay visible.
    float scale = std::max(pixels.width / design.width, pixels.height / design.height);
    return {pixels.width / scale, pixels.height / scale};
}

void Stage::updateFit() {
    _scale = std::max(_frameSize.width / _design.width, _frameSize.height / _design.height);
    _visibleSize = visibleSizeFor(_frameSize, _design);
    // The overflow is cut equally on both sides: 270 visible units of 320 start at x = 25.
    _visibleOrigin = {(_design.width - _visibleSize.width) * 0.5f,
                      (_design.height - _visibleSize.height) * 0.5f};
}

void Stage::setViewTitle(const std::string& title) {
    _viewTitle = title;
    if (onViewTitle) onViewTitle(title);
}

Vec2 Stage::frameToDesign(Vec2 pixel) const {
    // Pixel y runs down and design y runs up, hence the flip. In the 1080x1920 example, pixel (0,
    // 1920) becomes (25, 0).
    return {_visibleOrigin.x + pixel.x / _scale, _visibleOrigin.y + (_frameSize.height - pixel.y) / _scale};
}

void Stage::runScene(std::unique_ptr<Node> scene) {
    if (_scene) {
        // The old scene leaves before the new one enters, and it is retired rather than destroyed,
        // so a scene may replace itself from its own callback. A null scene leaves the stage
        // empty.
        _scene->onExit();
        retire(std::move(_scene));
    }
    _scene = std::move(scene);
    if (_scene) _scene->onEnter();
}

void Stage::step(double dt) {
    if (!_loopRunning) return;
    _stepping = true;
    ++_frames;
    _time += dt;
    _scheduler.update(dt);
    _actions.update(dt);
    _stepping = false;
    // Destroying a node may retire more nodes (its own clean-up); loop until quiet.
    while (!_graveyard.empty()) {
        // The list is moved out first so that destructors calling retire() add to an empty
        // graveyard, not to the vector being cleared.
        auto dead = std::move(_graveyard);
        _graveyard.clear();
        dead.clear();
    }
    // Between frames: pictures nothing shows any more make room, and pictures decoded meanwhile go
    // into their pages before a frame draws them.
    textureCache().releaseIdle();
    pictureLoader().update();
}

void Stage::buildDrawList(DrawList& out) {
    out.clear();
    out.setCullRect(visibleRect());
    if (_scene) _scene->visit(out, Affine{}, 255);
}

bool Stage::launch() {
    return _app ? _app->onLaunch() : false;
}
void Stage::enterBackground() {
    if (_app) _app->onBackground();
}
void Stage::enterForeground() {
    if (_app) _app->onForeground();
}
void Stage::terminate() {
    if (_app) _app->onTerminate();
}

int Stage::addTouchListener(TouchListener listener) {
    int id = _nextListener++;
    _listeners.push_back({id, std::move(listener), {}, true});
    return id;
}

int Stage::addKeyListener(KeyListener listener) {
    int id = _nextListener++;
    _listeners.push_back({id, {}, std::move(listener), false});
    return id;
}

void Stage::removeListener(int id) {
    // Entries are marked dead, not erased, because a handler may call this while a dispatch loop
    // is walking the vector by index.
    for (auto& l : _listeners)
        if (l.id == id) l.alive = false;
    // Removing the owner ends its touch without a callback; further events for that touch are
    // dropped.
    if (_touchOwner == id) {
        _touchOwner = 0;
        _activeTouch = -1;
    }
}

void Stage::touchBegan(int id, Vec2 design) {
    if (_activeTouch >= 0) return;
    _touch = {id, design, design, design};
    // Listeners are asked in the order they were added until one returns true. If none does,
    // _activeTouch stays -1 and the later moves and end of this touch are ignored.
    for (size_t i = 0; i < _listeners.size(); ++i) {
        auto l = _listeners[i]; // copy: the handler may add listeners
        if (!l.alive || !l.isTouch || !l.touch.onBegan) continue;
        if (l.touch.onBegan(_touch)) {
            _activeTouch = id;
            _touchOwner = l.id;
            return;
        }
    }
}

namespace {
template <class F> void forOwner(std::vector<F>& listeners, int owner, auto&& call) {
    for (auto& l : listeners)
        if (l.alive && l.id == owner) {
            // The handler runs on a copy because it may add listeners, which can reallocate the
            // vector under the reference.
            auto copy = l.touch;
            call(copy);
            return;
        }
}
} // namespace

void Stage::touchMoved(int id, Vec2 design) {
    if (id != _activeTouch) return;
    _touch.previousLocation = _touch.location;
    _touch.location = design;
    forOwner(_listeners, _touchOwner, [&](TouchListener& t) {
        if (t.onMoved) t.onMoved(_touch);
    });
}

void Stage::touchEnded(int id, Vec2 design) {
    if (id != _activeTouch) return;
    _touch.previousLocation = _touch.location;
    _touch.location = design;
    int owner = _touchOwner;
    // The touch is closed before the handler runs, so touchInProgress() is already false there and
    // a new touch may begin. The handler gets the copy t, which such a touch cannot overwrite.
    _activeTouch = -1;
    _touchOwner = 0;
    Touch t = _touch;
    forOwner(_listeners, owner, [&](TouchListener& l) {
        if (l.onEnded) l.onEnded(t);
    });
}

void Stage::touchCancelled(int id, Vec2 design) {
    if (id != _activeTouch) return;
    _touch.location = design;
    int owner = _touchOwner;
    _activeTouch = -1;
    _touchOwner = 0;
    Touch t = _touch;
    // A listener without onCancelled gets onEnded, so it still learns that the touch is over.
    forOwner(_listeners, owner, [&](TouchListener& l) {
        if (l.onCancelled)
            l.onCancelled(t);
        else if (l.onEnded)
            l.onEnded(t);
    });
}

void Stage::keyPressed(const KeyEvent& e) {
    for (size_t i = 0; i < _listeners.size(); ++i) {
        auto l = _listeners[i];
        if (l.alive && !l.isTouch && l.key.onPressed) l.key.onPressed(e);
    }
}

void Stage::keyReleased(const KeyEvent& e) {
    for (size_t i = 0; i < _listeners.size(); ++i) {
        auto l = _listeners[i];
        if (l.alive && !l.isTouch && l.key.onReleased) l.key.onReleased(e);
    }
}

void Stage::retire(std::unique_ptr<Node> node) {
    if (node) _graveyard.push_back(std::move(node));
}

} // namespace eng
