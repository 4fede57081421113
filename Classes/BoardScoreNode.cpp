/*
 * Draws a score plate as a tinted picture with a skewed number over it; initialize builds both
 * once, and updateScore then rewrites only the number.
 */
#include "BoardScoreNode.h"

#include "GameConstants.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <string>

namespace {

constexpr const char* kBaseName = "ui/frame_score.png";

} // namespace

const char* BoardScoreNode::getBaseName() {
    return kBaseName;
}

void BoardScoreNode::initialize() {
    if (!eng::files().isResourceFile(kBaseName)) {
        eng::warnf("Could not found file : %s", kBaseName);
    } else if (auto base = eng::Sprite::create(kBaseName); base && base->contentSize().width > 0) {
        float scale = contentSize().width / base->contentSize().width;
        base->setAnchorPoint({0, 0});
        base->setPosition(0, 0);
        base->setScale(scale);
        base->setColor({82, 114, 114});
        // The width set by the owner stands and the height follows the picture: width 200 with a
        // 400 × 300 picture gives scale 0.5 and height 150. The label below is measured from this
        // new size, so this must come first.
        setContentSize({base->contentSize().width * scale, base->contentSize().height * scale});
        _baseNode = addChild(std::move(base));
    }
    eng::Size cs = contentSize();
    auto label = eng::Label::create("0", kFontPixel, 0.2f * cs.height, {cs.width, 0.3f * cs.height},
                                    eng::HAlign::Right, eng::VAlign::Center);
    label->setAnchorPoint({1, 0});
    label->setPosition(0.9f * cs.width, 0.06f * cs.height);
    label->setSkewY(-27);
    _scoreNode = addChild(std::move(label));
}

void BoardScoreNode::updateScore(int score) {
    // Before initialize there is no label, and the score is dropped.
    if (_scoreNode) _scoreNode->setString(std::to_string(score));
}
