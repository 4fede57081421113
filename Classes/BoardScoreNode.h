// The score plate drawn on the board's face: a tinted base and the current score, skewed to the slab.
#pragma once

#include "engine/core/Label.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>

class BoardScoreNode : public eng::Node {
public:
    static std::unique_ptr<BoardScoreNode> create() { return std::make_unique<BoardScoreNode>(); }

    // The content size must be set first; it then follows the base picture.
    void initialize();
    void updateScore(int score);
    static const char* getBaseName();

    eng::Sprite* getBaseNode() const { return _baseNode; }
    eng::Label* getScoreNode() const { return _scoreNode; }

private:
    eng::Sprite* _baseNode = nullptr;
    eng::Label* _scoreNode = nullptr;
};
