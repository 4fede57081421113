// The base of every button: a node the screen sizes before the button builds itself. A button tests
// no touches and runs no action; the screen decides what was hit and only tells it to look pressed.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"

#include <array>
#include <memory>

typedef int DIRTYPE;
enum : int {
    DIRTYPE_LEFT = 1,
    DIRTYPE_RIGHT = 2,
    DIRTYPE_UP = 3,
    DIRTYPE_DOWN = 4,
};

class ButtonBase : public eng::Node {
public:
    // The pressed and released looks.
    virtual void select() {}
    virtual void unselect() {}

    // p relative to the lower-left corner of the bounding box; plain buttons are hit by their box.
    virtual bool isCollideButton(eng::Vec2 p) const;
    // A point (relative to the lower-left of the bounding box) where isCollideButton holds.
    virtual eng::Vec2 getTapPoint() const;

    // True when p (in the parent's coordinates) lies in the button's bounding box.
    bool containsPoint(eng::Vec2 p) const { return boundingBox().containsPoint(p); }

    // The slanted face of a board button as two triangles sharing the diagonal t1[0]–t1[2] =
    // t2[0]–t2[1]. Strictly inside either triangle, or on the open shared diagonal, is a hit:
    // the diagonal runs through the middle of the face and must not be a dead line.
    typedef std::array<eng::Vec2, 3> Triangle;
    static bool isPointInFace(eng::Vec2 p, const Triangle& t1, const Triangle& t2);

protected:
    // The pressed and released looks restart from wherever the last one left a part: its running
    // actions stop and `action` runs. Nothing happens for a part the button does not have.
    static void restartAction(eng::Node* part, std::unique_ptr<eng::Action> action);
};
