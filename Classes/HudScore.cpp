/*
 * Shows one score as an icon with a number beside it. initialize builds both from the node's
 * content size, which must therefore be set beforehand, and updateScore then changes the text and
 * makes the icon pulse. A type without an icon still gets its number.
 */
#include "HudScore.h"

#include "GameConstants.h"
#include "LayerBase.h"

#include "engine/core/Actions.h"

#include <string>

// People and the current score share a picture. Null means no icon, and initialize then starts the
// label at the left edge.
const char* HudScore::getIconName(ScoreType type) {
    switch (type) {
    case SCORE_PEOPLE:
    case SCORE_CURRENT:
        return "ui/icon_peoples.png";
    case SCORE_CASH:
        return "ui/icon_cash.png";
    case SCORE_BEST:
        return "ui/icon_best.png";
    default:
        return nullptr;
    }
}

// Fits the icon to the node's height: a 50-high picture in a 100-high node gets 2.
float HudScore::iconScale() const {
    if (!_iconNode || _iconNode->contentSize().height <= 0) return 1;
    return contentSize().height / _iconNode->contentSize().height;
}

void HudScore::initialize(ScoreType type) {
    setType(type);
    eng::Size cs = contentSize();
    if (const char* name = getIconName(type)) {
        if (auto icon = LayerBase::createPicture(name)) {
            icon->setAnchorPoint({0.5f, 0.5f});
            _iconNode = addChild(std::move(icon));
            _iconNode->setScale(iconScale());
            // With the anchor in the middle, half the scaled width puts the icon's left edge at 0,
            // so the scale must be set first.
            _iconNode->setPosition(_iconNode->boundingBox().size.width / 2, 0.5f * cs.height);
        }
    }
    eng::Rect iconBox = _iconNode ? _iconNode->boundingBox() : eng::Rect();
    bool right = type == SCORE_CURRENT || type == SCORE_BEST;
    auto label = eng::Label::create("0", kFontPixel, 0.75f * cs.height,
                                    {cs.width - iconBox.size.width, 0.75f * cs.height},
                                    right ? eng::HAlign::Right : eng::HAlign::Left, eng::VAlign::Center);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(iconBox.minX() + iconBox.size.width * 1.2f, 0.5f * cs.height);
    _valueNode = addChild(std::move(label));
}

void HudScore::updateScore(int score, int /*delta*/) {
    _requestedScore = score;
    // The label is rewritten when the number differs, while the icon pulses on every call, even
    // for an equal score.
    if (_requestedScore != _shownScore) {
        _shownScore = _requestedScore;
        if (_valueNode) _valueNode->setString(std::to_string(_shownScore));
    }
    if (_iconNode) {
        float s = iconScale();
        _iconNode->stopAllActions();
        // The jump starts from the fitted scale, not the current one, so quick updates don't add
        // up: 2 jumps to 3 and settles at 2 again.
        _iconNode->setScale(1.5f * s);
        _iconNode->runAction(eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, s), 0.3));
    }
}
