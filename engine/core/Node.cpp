/*
 * Keeps the tree of nodes and walks it to enter, leave and draw a scene. Children are owned in
 * insertion order, while a second list of raw pointers holds the drawing order and is rebuilt only
 * when it is next needed after a change. Transforms and opacity are combined from parent to child
 * during the drawing walk. Actions and timers are not stored here but forwarded to the stage's
 * managers with the node as their key, so a node must be removed from those managers before it
 * dies.
 */
#include "engine/core/Node.h"

#include "engine/core/Action.h"
#include "engine/core/Stage.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Shared by all nodes and raised on each attach, so a child that is attached again is drawn after
// its siblings of equal z.
uint64_t gArrival = 0;
}

Node::Node() = default;

Node::~Node() {
    // Children go first (the vector destroys them), then this node leaves the managers.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it)
        (*it)->_parent = nullptr;
    _children.clear();
    // The managers know this node by its address, which must be gone from them before the memory
    // is freed. The stage therefore has to be usable whenever a node is destroyed.
    Stage& s = stage();
    s.actions().forgetTarget(this);
    s.scheduler().unscheduleAll(this);
}

void Node::attachChild(std::unique_ptr<Node> child, int z, int tag) {
    if (child->_parent) return; // a node has one parent; the caller kept a bad pointer
    child->_parent = this;
    child->_z = z;
    // -1 means no tag was given, so one set earlier with setTag survives.
    if (tag != -1) child->_tag = tag;
    child->_arrival = ++gArrival;
    Node* raw = child.get();
    _children.push_back(std::move(child));
    _orderDirty = true;
    // Under a running parent the child enters at once, already linked to it; otherwise the
    // parent's own onEnter does this later.
    if (_running) raw->onEnter();
}

std::unique_ptr<Node> Node::takeChild(Node* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [&](auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    _children.erase(it);
    // _ordered still holds the raw pointer until the next sort, so it must be marked stale.
    _orderDirty = true;
    owned->_parent = nullptr;
    return owned;
}

void Node::removeChild(Node* child) {
    if (!child || child->_parent != this) return;
    // onExit runs while the child is still attached and can reach its parent. Only then are
    // actions and timers stopped and ownership passed to the stage.
    if (child->_running) child->onExit();
    child->cleanup();
    stage().retire(takeChild(child));
}

void Node::removeFromParent() {
    if (_parent) _parent->removeChild(this);
}

void Node::removeAllChildren() {
    while (!_children.empty())
        removeChild(_children.back().get());
}

std::unique_ptr<Node> Node::detachFromParent() {
    if (!_parent) return nullptr;
    // The subtree leaves the scene, but cleanup is not called, so its actions and timers stay
    // registered. The caller now owns the node.
    if (_running) onExit();
    return _parent->takeChild(this);
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    for (auto& c : _children)
        c->cleanup();
}

const std::vector<Node*>& Node::children() {
    sortChildren();
    return _ordered;
}

void Node::sortChildren() {
    if (!_orderDirty && _ordered.size() == _children.size()) return;
    _ordered.clear();
    for (auto& c : _children)
        _ordered.push_back(c.get());
    // Lower z comes first, and arrival decides ties: z values 0, -1, 0 added in that order are
    // drawn second, first, third.
    std::stable_sort(_ordered.begin(), _ordered.end(), [](Node* a, Node* b) {
        return a->_z != b->_z ? a->_z < b->_z : a->_arrival < b->_arrival;
    });
    _orderDirty = false;
}

// Looks at direct children only; among equal tags the one added first wins.
Node* Node::childByTag(int tag) const {
    for (auto& c : _children)
        if (c->_tag == tag) return c.get();
    return nullptr;
}

Node* Node::childByName(const std::string& name) const {
    for (auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (_z == z) return;
    _z = z;
    if (_parent) _parent->_orderDirty = true;
}

Affine Node::nodeToParentTransform() const {
    // parent = position + Scale · Skew · (p − anchor in points)
    float ax = _anchor.x * _contentSize.width, ay = _anchor.y * _contentSize.height;
    float kx = _skewX != 0 ? std::tan(degToRad(_skewX)) : 0.0f;
    float ky = _skewY != 0 ? std::tan(degToRad(_skewY)) : 0.0f;
    Affine m;
    m.a = _scaleX;
    m.b = _scaleY * ky;
    m.c = _scaleX * kx;
    m.d = _scaleY;
    // Chosen so that the anchor lands on the position. For content 100 x 50, anchor (0.5, 0.5),
    // scale 2 and position (200, 100), tx is 200 - 2 * 50 = 100 and ty is 100 - 2 * 25 = 50, which
    // sends the centre (50, 25) to (200, 100).
    m.tx = _position.x - (m.a * ax + m.c * ay);
    m.ty = _position.y - (m.b * ax + m.d * ay);
    return m;
}

Affine Node::nodeToWorldTransform() const {
    Affine m = nodeToParentTransform();
    // Each ancestor is multiplied on the left because its transform applies after those below it.
    for (const Node* p = _parent; p; p = p->_parent)
        m = p->nodeToParentTransform() * m;
    return m;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, _contentSize.width, _contentSize.height});
}

Action* Node::runAction(std::unique_ptr<Action> action) {
    return stage().actions().add(this, std::move(action));
}
void Node::stopAllActions() {
    stage().actions().removeAllFromTarget(this);
}
void Node::stopAction(Action* action) {
    stage().actions().remove(action);
}
void Node::stopActionByTag(int tag) {
    stage().actions().removeByTag(this, tag);
}
Action* Node::actionByTag(int tag) const {
    return stage().actions().findByTag(this, tag);
}
size_t Node::runningActionCount() const {
    return stage().actions().countForTarget(this);
}

void Node::scheduleUpdate() {
    _updateScheduled = true;
    stage().scheduler().scheduleUpdate(this);
}
void Node::unscheduleUpdate() {
    _updateScheduled = false;
    stage().scheduler().unscheduleUpdate(this);
}
void Node::scheduleOnce(std::function<void()> fn, float delay, const std::string& key) {
    // The -1 stands where schedule() passes its repeat interval and makes the timer fire once.
    stage().scheduler().schedule(
        this, [fn = std::move(fn)](float) { fn(); }, delay, -1, key);
}
void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    stage().scheduler().schedule(this, std::move(fn), interval, interval, key);
}
void Node::unschedule(const std::string& key) {
    stage().scheduler().unschedule(this, key);
}
void Node::unscheduleAll() {
    _updateScheduled = false;
    stage().scheduler().unscheduleAll(this);
}

void Node::onEnter() {
    // Set before the children enter: a child added during the loop is entered by attachChild and
    // is absent from the copied list, so it does not enter twice.
    _running = true;
    sortChildren();
    // Copy: a child's onEnter may add children here.
    auto kids = _ordered;
    for (Node* c : kids)
        c->onEnter();
}

void Node::onExit() {
    _running = false;
    for (auto& c : _children)
        c->onExit();
}

void Node::visit(DrawList& out, const Affine& parentToWorld, uint8_t parentOpacity) {
    if (!_visible) return;
    Affine toWorld = parentToWorld * nodeToParentTransform();
    // Stays within 0 to 255: 128 under a parent at 128 gives 16384 / 255 = 64.
    uint8_t shown = static_cast<uint8_t>(static_cast<unsigned>(_opacity) * parentOpacity / 255);
    sortChildren();
    // Children with negative z are drawn behind the node's own picture.
    size_t i = 0;
    for (; i < _ordered.size() && _ordered[i]->_z < 0; ++i)
        _ordered[i]->visit(out, toWorld, shown);
    draw(out, toWorld, shown);
    for (; i < _ordered.size(); ++i)
        _ordered[i]->visit(out, toWorld, shown);
}

} // namespace eng
