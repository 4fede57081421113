// The cloud that floats behind the board in the menu: pops in, drifts, and shrinks away for a game.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>

class TitleCloudNode : public eng::Node {
public:
    static std::unique_ptr<TitleCloudNode> create() { return std::make_unique<TitleCloudNode>(); }

    // The content size (the play layer's) must be set first.
    void initialize();
    void showCloud();
    void idleCloud();
    void hideCloud();

    void createCloudNode();
    void removeCloudNode();
    eng::Sprite* getCloudNode() const { return _cloudNode; }

private:
    eng::Sprite* _cloudNode = nullptr;
};
