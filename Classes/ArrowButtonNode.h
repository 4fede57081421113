// The gallery's page arrow: a picture that slides outward while pressed.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Sprite.h"

#include <memory>

class ArrowButtonNode : public ButtonBase {
public:
    typedef int ARROWTYPE;
    enum : int {
        ARROW_LEFT = 1,
        ARROW_RIGHT = 2,
    };

    static std::unique_ptr<ArrowButtonNode> create() { return std::make_unique<ArrowButtonNode>(); }

    // The content size must be set first.
    void initialize(ARROWTYPE type);
    void select() override;
    void unselect() override;

    virtual ARROWTYPE getType() const { return _type; }
    virtual void setType(ARROWTYPE type) { _type = type; }
    eng::Sprite* getArrowNode() const { return _arrowNode; }

private:
    ARROWTYPE _type = 0;
    eng::Sprite* _arrowNode = nullptr;
};
