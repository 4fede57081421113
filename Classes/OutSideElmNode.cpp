/*
 * Shows a single decoration picture fitted to the node's size. Initializing stores the kind and
 * builds the picture, replacing any earlier one; a kind without a usable picture leaves the node
 * empty.
 */
#include "OutSideElmNode.h"

#include "CityPictures.h"
#include "GamePicture.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <vector>

void OutSideElmNode::initialize(NODETYPE type, bool growIn) {
    _type = type;
    createBaseNode(type, growIn);
}

std::string OutSideElmNode::getFrameName(NODETYPE type) {
    int i = static_cast<int>(type);
    // The kind is the table index, so the table must keep the enum's order; values outside it give
    // an empty name.
    return i >= 0 && i < static_cast<int>(kDecorationPictures.size()) ? kDecorationPictures[i] : "";
}

void OutSideElmNode::createBaseNode(NODETYPE type, bool growIn) {
    removeBaseNode();
    auto picture = GamePicture::createFitted(getFrameName(type), contentSize(), {0.5f, 0.0f},
                                             "Could not found outside element frame file : %s");
    if (!picture) return;
    _baseNode = addChild(std::move(picture));

    _baseNode->setVisible(true);
    if (growIn) {
        // The fitted scale is read before flattening, because it is the height the elastic growth
        // must return to.
        float s = _baseNode->scaleY();
        _baseNode->setScaleY(0);
        _baseNode->runAction(
            eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, _baseNode->scaleX(), s), 0.3));
    }
    if (type == ELM_TURBINE) playTurbineAnim();
}

void OutSideElmNode::removeBaseNode() {
    if (!_baseNode) return;
    _baseNode->removeFromParent();
    _baseNode = nullptr;
}

void OutSideElmNode::playTurbineAnim() {
    if (!_baseNode) return;
    std::vector<std::string> names;
    for (int n = 1; n <= kTurbineFrames; ++n) {
        std::string name = turbineFramePicture(n);
        if (!eng::files().isResourceFile(name)) {
            eng::warnf("Could not turbine seq frame file : %s", name.c_str());
            // A missing frame is skipped, and the turbine turns with the rest.
            continue;
        }
        names.push_back(name);
    }
    auto animation = eng::Animation::fromNames(names, 0.05);
    // With no frames left there is nothing to repeat, so the still picture stays.
    if (animation->frames.empty()) return;
    _baseNode->runAction(eng::RepeatForever::create([animation] { return eng::Animate::create(animation); }));
}
