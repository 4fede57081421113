// The stage runs one scene: it steps the frame loop, holds the design resolution and its
// cover-and-crop fit, dispatches input, owns the action manager, scheduler and event bus, and
// destroys removed nodes at the end of each step.
#pragma once

#include "engine/core/Action.h"
#include "engine/core/DrawList.h"
#include "engine/core/EventBus.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Application;

class Stage {
public:
    Stage();
    ~Stage();

    // The process-wide stage. reset() replaces it with a fresh one (tests).
    static Stage& instance();
    static void reset();

    // --- display ---
    // Frame size in pixels (the drawable size of the window, or --size).
    void setFrameSize(Size pixels);
    Size frameSize() const { return _frameSize; }
    // Design resolution, fitted by one uniform scale that covers the frame; overflow on one axis is cut.
    void setDesignResolution(Size design);
    Size designResolution() const { return _design; }
    // Pixels per design unit.
    float scale() const { return _scale; }
    // The part of the design area that is on screen.
    Vec2 visibleOrigin() const { return _visibleOrigin; }
    Size visibleSize() const { return _visibleSize; }
    Rect visibleRect() const { return {_visibleOrigin, _visibleSize}; }
    // The part of `design` that a frame of `pixels` shows under that fit, in design units.
    static Size visibleSizeFor(Size pixels, Size design);
    // Picture pixels per design unit of the chosen resource set.
    void setContentScaleFactor(float f) { _contentScale = f; }
    float contentScaleFactor() const { return _contentScale; }
    void setAnimationInterval(double seconds) { _interval = seconds; }
    double animationInterval() const { return _interval; }
    void setDisplayStats(bool on) { _displayStats = on; }
    bool displayStats() const { return _displayStats; }
    // The platform sets this so the game can title its window.
    std::function<void(const std::string&)> onViewTitle;
    void setViewTitle(const std::string& title);
    const std::string& viewTitle() const { return _viewTitle; }

    // Pixel (origin top-left, y down) → design point.
    Vec2 frameToDesign(Vec2 pixel) const;
    // Point in the visible area (origin bottom-left of what is on screen) → design point.
    Vec2 visibleToDesign(Vec2 p) const { return p + _visibleOrigin; }

    // --- scene and loop ---
    void runScene(std::unique_ptr<Node> scene);
    Node* scene() const { return _scene.get(); }
    // One frame: queued functions, updates, timers, actions, then removed nodes are destroyed.
    // Does nothing while the loop is stopped.
    void step(double dt);
    void stopLoop() { _loopRunning = false; }
    void startLoop() { _loopRunning = true; }
    bool isLoopRunning() const { return _loopRunning; }
    // Asks the platform to end the application.
    void end(int exitCode = 0) {
        _ended = true;
        _exitCode = exitCode;
    }
    bool hasEnded() const { return _ended; }
    int exitCode() const { return _exitCode; }
    uint64_t frameCount() const { return _frames; }
    double time() const { return _time; }
    bool isStepping() const { return _stepping; }

    // Collects the scene's quads in drawing order.
    void buildDrawList(DrawList& out);

    // --- application hooks (the platform calls these) ---
    void setApplication(Application* app) { _app = app; }
    Application* application() const { return _app; }
    bool launch();
    void enterBackground();
    void enterForeground();
    // The process is about to end normally; called once, before the scene goes.
    void terminate();

    // --- input (the platform calls these) ---
    int addTouchListener(TouchListener listener);
    int addKeyListener(KeyListener listener);
    void removeListener(int id);
    // A second touch while one is in progress is ignored.
    void touchBegan(int id, Vec2 design);
    void touchMoved(int id, Vec2 design);
    void touchEnded(int id, Vec2 design);
    void touchCancelled(int id, Vec2 design);
    bool touchInProgress() const { return _activeTouch >= 0; }
    void keyPressed(const KeyEvent& e);
    void keyReleased(const KeyEvent& e);

    // --- services ---
    ActionManager& actions() { return _actions; }
    Scheduler& scheduler() { return _scheduler; }
    EventBus& events() { return _events; }
    void runOnNextFrame(std::function<void()> fn) { _scheduler.runOnNextFrame(std::move(fn)); }
    // Keeps a removed node alive until the end of the current step.
    void retire(std::unique_ptr<Node> node);

private:
    void updateFit();

    Size _frameSize{320, 480};
    Size _design{320, 480};
    float _scale = 1;
    Vec2 _visibleOrigin;
    Size _visibleSize{320, 480};
    float _contentScale = 1;
    double _interval = 1.0 / 60;
    bool _displayStats = false;
    std::string _viewTitle;

    std::unique_ptr<Node> _scene;
    std::vector<std::unique_ptr<Node>> _graveyard;
    ActionManager _actions;
    Scheduler _scheduler;
    EventBus _events;
    bool _loopRunning = true;
    bool _ended = false;
    int _exitCode = 0;
    bool _stepping = false;
    uint64_t _frames = 0;
    double _time = 0;
    Application* _app = nullptr;

    struct Listener {
        int id;
        TouchListener touch;
        KeyListener key;
        bool isTouch;
        bool alive = true;
    };
    std::vector<Listener> _listeners;
    int _nextListener = 1;
    int _activeTouch = -1;
    int _touchOwner = 0;
    Touch _touch;
};

// Shorthand for Stage::instance().
inline Stage& stage() {
    return Stage::instance();
}

} // namespace eng
