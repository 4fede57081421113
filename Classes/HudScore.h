// A score widget: an icon and a number. The result screens show the current and the best score with it.
#pragma once

#include "engine/core/Label.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>

class HudScore : public eng::Node {
public:
    typedef int ScoreType;
    enum : int {
        SCORE_PEOPLE = 0,
        SCORE_CASH = 1,
        SCORE_CURRENT = 2,
        SCORE_BEST = 3,
    };

    static std::unique_ptr<HudScore> create() { return std::make_unique<HudScore>(); }

    // Anchor, content size and position must be set first.
    void initialize(ScoreType type);
    // Shows a new value and pulses the icon; delta is not shown.
    void updateScore(int score, int delta);

    virtual ScoreType getType() const { return _type; }
    virtual void setType(ScoreType type) { _type = type; }

    static const char* getIconName(ScoreType type);
    int getShownScore() const { return _shownScore; }
    eng::Sprite* getIconNode() const { return _iconNode; }
    eng::Label* getValueNode() const { return _valueNode; }

private:
    float iconScale() const;

    ScoreType _type = SCORE_PEOPLE;
    int _shownScore = 0;
    int _requestedScore = 0;
    eng::Sprite* _iconNode = nullptr;
    eng::Label* _valueNode = nullptr;
};
