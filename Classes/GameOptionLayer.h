// The options during a game: sound switches, rate, leaderboard, more apps and share.
#pragma once

#include "OptionLayer.h"

#include <memory>

class GameOptionLayer : public OptionLayer {
public:
    static std::unique_ptr<GameOptionLayer> create() { return std::make_unique<GameOptionLayer>(); }

    void showLeaderboard();
    void shareGame();

protected:
    float getFrameHeight() const override { return 0.9f; }
    std::vector<int> getTextButtonTypes() const override;
    std::vector<int> getTouchOrder() const override;
    std::vector<int> getDelayedButtons() const override;
    const char* getCloseEvent() const override;
    void runTextButton(int id) override;
};
