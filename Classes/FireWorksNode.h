// A burst of fireworks over a building block, replayed at every growth step.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>

class FireWorksNode : public eng::Node {
public:
    static std::unique_ptr<FireWorksNode> create() { return std::make_unique<FireWorksNode>(); }

    void initialize();
    void createBaseNode();
    void removeBaseNode();
    void createAnimFrameNode();
    void removeAnimFrameNode();
    // Waits, then plays the burst once; only one node of a step plays the sound.
    void playAnimation(float delay, bool withSound);
    void playAudio(bool withSound);
    void playAnimationDone();

    eng::Sprite* getBaseNode() const { return _baseNode; }
    const std::shared_ptr<eng::Animation>& getAnimation() const { return _animation; }

private:
    eng::Sprite* _baseNode = nullptr;
    std::shared_ptr<eng::Animation> _animation;
};
