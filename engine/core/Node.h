// The scene graph's node: transform, look, owned children, actions and timers.
// A parent owns its children. Removing a node stops its actions and timers at once; the node itself
// is destroyed after the current frame step, so a call-back may remove its own node safely.
#pragma once

#include "engine/core/DrawList.h"
#include "engine/core/Math.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Action;

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    // --- tree ---
    // Adds a child (null is ignored and returns null) and returns it for the caller to keep.
    template <class T> T* addChild(std::unique_ptr<T> child, int z = 0, int tag = -1) {
        T* raw = child.get();
        if (raw) attachChild(std::unique_ptr<Node>(child.release()), z, tag);
        return raw;
    }
    // Detaches from the parent, stops actions and timers of the whole subtree and destroys it after
    // the current step.
    void removeFromParent();
    void removeChild(Node* child);
    // Removes every child, the last first.
    void removeAllChildren();
    // Takes the node out of its parent without stopping anything (for re-parenting).
    std::unique_ptr<Node> detachFromParent();

    Node* parent() const { return _parent; }
    // Children in drawing order (z, then insertion order).
    const std::vector<Node*>& children();
    size_t childCount() const { return _children.size(); }
    Node* childByTag(int tag) const;
    Node* childByName(const std::string& name) const;

    void setLocalZOrder(int z);
    int localZOrder() const { return _z; }
    void setTag(int tag) { _tag = tag; }
    int tag() const { return _tag; }
    void setName(std::string name) { _name = std::move(name); }
    const std::string& name() const { return _name; }

    // --- transform ---
    void setPosition(Vec2 p) { _position = p; }
    void setPosition(float x, float y) { _position = {x, y}; }
    Vec2 position() const { return _position; }
    void setPositionX(float x) { _position.x = x; }
    void setPositionY(float y) { _position.y = y; }
    // Anchor as a fraction of the content size; the position is where the anchor sits in the parent.
    void setAnchorPoint(Vec2 a) { _anchor = a; }
    Vec2 anchorPoint() const { return _anchor; }
    virtual void setContentSize(Size s) { _contentSize = s; }
    Size contentSize() const { return _contentSize; }
    void setScale(float s) { _scaleX = _scaleY = s; }
    void setScale(float sx, float sy) { _scaleX = sx, _scaleY = sy; }
    void setScaleX(float s) { _scaleX = s; }
    void setScaleY(float s) { _scaleY = s; }
    float scale() const { return _scaleX; }
    float scaleX() const { return _scaleX; }
    float scaleY() const { return _scaleY; }
    // Skew in degrees: skew-X leans vertical lines, skew-Y leans horizontal lines (y += tan(k) x).
    void setSkewX(float deg) { _skewX = deg; }
    void setSkewY(float deg) { _skewY = deg; }
    float skewX() const { return _skewX; }
    float skewY() const { return _skewY; }

    // Local content space → parent space.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    Vec2 convertToNodeSpace(Vec2 world) const { return nodeToWorldTransform().inverse().apply(world); }
    // The content rectangle's box in the parent's coordinates.
    Rect boundingBox() const;

    // --- look ---
    void setVisible(bool v) { _visible = v; }
    bool isVisible() const { return _visible; }
    // 0–255; a node's opacity multiplies into its children's.
    void setOpacity(uint8_t o) { _opacity = o; }
    uint8_t opacity() const { return _opacity; }
    // Tints this node's own picture (not its children).
    void setColor(Color3B c) { _color = c; }
    Color3B color() const { return _color; }

    // --- actions and timers ---
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* actionByTag(int tag) const;
    size_t runningActionCount() const;

    // Calls update(dt) every frame while the node is in the running scene.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}
    // Runs fn once after delay seconds (cancelled when the node leaves the scene). A key replaces an
    // earlier timer of the same key.
    void scheduleOnce(std::function<void()> fn, float delay, const std::string& key = {});
    // Runs fn every interval seconds (0: every frame) until unscheduled.
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();

    // --- life cycle ---
    // True while the node is part of the stage's running scene.
    bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onExit();

    // Walks this subtree into the draw list (called by the stage).
    void visit(DrawList& out, const Affine& parentToWorld, uint8_t parentOpacity);

protected:
    // Emits this node's own quads; `toWorld` maps content space to design space.
    virtual void draw(DrawList& /*out*/, const Affine& /*toWorld*/, uint8_t /*opacity*/) {}

private:
    void attachChild(std::unique_ptr<Node> child, int z, int tag);
    std::unique_ptr<Node> takeChild(Node* child);
    void cleanup();
    void sortChildren();

    Node* _parent = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<Node*> _ordered;
    bool _orderDirty = false;
    uint64_t _arrival = 0;
    int _z = 0;
    int _tag = -1;
    std::string _name;

    Vec2 _position;
    Vec2 _anchor;
    Size _contentSize;
    float _scaleX = 1, _scaleY = 1;
    float _skewX = 0, _skewY = 0;
    bool _visible = true;
    uint8_t _opacity = 255;
    Color3B _color;
    bool _running = false;
    bool _updateScheduled = false;
};

} // namespace eng
