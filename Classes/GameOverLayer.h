// The screen after the board has no move left: scores, new-best badge, retry and close.
#pragma once

#include "ResultLayer.h"

#include <memory>

class GameOverLayer : public ResultLayer {
public:
    static std::unique_ptr<GameOverLayer> create() { return std::make_unique<GameOverLayer>(); }

    void retryGame();
    void closeGameOver();

protected:
    const char* getTitleName() const override { return "ui/title_gameover.png"; }
    std::vector<ButtonSpec> getButtonSpecs() const override;
    int getFrameSound() const override { return 12; }
    bool firesAlways() const override { return false; }
    void runButton(int type) override;
};
