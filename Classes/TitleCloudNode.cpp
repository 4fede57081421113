/*
 * Runs a single cloud picture through pop-in, endless drift and shrink-out, with every distance
 * taken from the node's content size. createCloudNode leaves the cloud hidden; showCloud reveals
 * it and chains into idleCloud, and hideCloud cuts off whichever of these is running. The picture
 * is taken back at the start of a showing and let go once the cloud has shrunk away.
 */
#include "TitleCloudNode.h"

#include "LayerBase.h"

#include "engine/core/Actions.h"

namespace {

constexpr const char* kCloudPicture = "ui/cloud.png";

} // namespace

void TitleCloudNode::initialize() {
    createCloudNode();
}

void TitleCloudNode::createCloudNode() {
    removeCloudNode();
    auto cloud = LayerBase::createPicture(kCloudPicture);
    if (!cloud || cloud->contentSize().width <= 0) return;
    eng::Size cs = contentSize();
    cloud->setAnchorPoint({0.5f, 0.5f});
    cloud->setScale(0.8f * cs.width / cloud->contentSize().width);
    // Starts a tenth of its width left of centre: in a node 100 wide the cloud is 80 wide and sits
    // at x = 42.
    cloud->setPosition(0.5f * cs.width - 0.1f * cloud->boundingBox().size.width, 0.85f * cs.height);
    cloud->setVisible(false);
    _cloudNode = addChild(std::move(cloud));
}

void TitleCloudNode::removeCloudNode() {
    if (!_cloudNode) return;
    _cloudNode->removeFromParent();
    _cloudNode = nullptr;
}

void TitleCloudNode::showCloud() {
    if (!_cloudNode) return;
    // Decoded in the half second before it pops in.
    LayerBase::takePictureBack(_cloudNode, kCloudPicture);
    _cloudNode->stopAllActions();
    _cloudNode->setScale(0);
    _cloudNode->setVisible(true);
    // Grows to the node's whole width, not the 0.8 it was created with.
    float full = contentSize().width / _cloudNode->contentSize().width;
    _cloudNode->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.5), eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, full), 0.3),
        eng::CallFunc::create([this] { idleCloud(); })));
}

void TitleCloudNode::idleCloud() {
    if (!_cloudNode) return;
    eng::Size cs = contentSize();
    eng::Vec2 c{0.5f * cs.width, 0.85f * cs.height};
    // Measured after the pop has finished, since the width is 0 while the scale is 0 and the cloud
    // would not drift.
    float w = _cloudNode->boundingBox().size.width;
    // One round lasts 12 seconds; a cloud 100 wide swings 10 to either side. The lambda copies c
    // and w, so it needs nothing from this node.
    _cloudNode->runAction(eng::RepeatForever::create([c, w]() -> std::unique_ptr<eng::Action> {
        return eng::Sequence::create(eng::MoveTo::create(3.0, c),
                                     eng::MoveTo::create(3.0, {c.x + 0.1f * w, c.y}),
                                     eng::MoveTo::create(6.0, {c.x - 0.1f * w, c.y}));
    }));
}

void TitleCloudNode::hideCloud() {
    if (!_cloudNode) return;
    // Also cancels a pop still in progress, so its last step cannot start the drift on a cloud
    // that is leaving.
    _cloudNode->stopAllActions();
    float w = _cloudNode->boundingBox().size.width;
    eng::Vec2 to{0.5f * contentSize().width - 0.1f * w, _cloudNode->position().y};
    _cloudNode->runAction(
        eng::Sequence::create(eng::Spawn::create(eng::ScaleTo::create(0.2, 0), eng::MoveTo::create(0.2, to)),
                              eng::CallFunc::create([this] { LayerBase::letPictureGo(_cloudNode); })));
}
