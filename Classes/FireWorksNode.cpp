/*
 * Plays a numbered series of pictures on one sprite, which stays a child between bursts and is
 * hidden after each. initialize has to run before playAnimation, which needs both the sprite and
 * the animation and does nothing if either is absent.
 */
#include "FireWorksNode.h"

#include "GamePicture.h"

#include "AudioManager.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace {
constexpr int kFrameCount = 38;
}

void FireWorksNode::initialize() {
    createBaseNode();
    createAnimFrameNode();
}

void FireWorksNode::createBaseNode() {
    removeBaseNode();
    auto picture = GamePicture::createFitted("effects/fireworks/frame_1.png", contentSize(), {0.5f, 0.5f},
                                             "Could not found file : %s");
    if (!picture) return;
    // Transparent until playAnimation fades it in.
    picture->setOpacity(0);
    _baseNode = addChild(std::move(picture));
}

void FireWorksNode::removeBaseNode() {
    if (!_baseNode) return;
    _baseNode->removeFromParent();
    _baseNode = nullptr;
}

void FireWorksNode::createAnimFrameNode() {
    std::vector<std::string> names;
    // File numbers start at 1, so the loop runs from frame_1.png through frame_38.png.
    for (int n = 1; n <= kFrameCount; ++n)
        names.push_back("effects/fireworks/frame_" + std::to_string(n) + ".png");
    _animation = eng::Animation::fromNames(names, 0.1);
}

void FireWorksNode::removeAnimFrameNode() {
    _animation.reset();
}

void FireWorksNode::playAnimation(float delay, bool withSound) {
    if (!_animation || !_baseNode) return;
    _baseNode->setOpacity(0);
    _baseNode->setVisible(true);
    // A burst still under way is dropped, or its closing callback would hide the sprite in the
    // middle of the new one.
    _baseNode->stopAllActions();
    // The sound waits for the delay too, so it starts together with the pictures and the fade.
    _baseNode->runAction(eng::Sequence::create(
        eng::DelayTime::create(delay), eng::CallFunc::create([this, withSound] { playAudio(withSound); }),
        eng::Spawn::create(eng::Animate::create(_animation), eng::FadeTo::create(0.3, 255)),
        eng::CallFunc::create([this] { playAnimationDone(); })));
}

void FireWorksNode::playAudio(bool withSound) {
    if (withSound) AudioManager::getInstance()->playAudio(37);
}

void FireWorksNode::playAnimationDone() {
    // Hidden, not removed, so the next playAnimation can show it again.
    if (_baseNode) _baseNode->setVisible(false);
}
