// The screen after 2048 or the city's last level: scores, new-best badge, retry, continue and close.
#pragma once

#include "ResultLayer.h"

#include <memory>

class GameClearLayer : public ResultLayer {
public:
    static std::unique_ptr<GameClearLayer> create() { return std::make_unique<GameClearLayer>(); }

    void retryGame();
    void continueGame();
    void closeGameClear();

protected:
    const char* getTitleName() const override { return "ui/title_gameclear.png"; }
    std::vector<ButtonSpec> getButtonSpecs() const override;
    int getFrameSound() const override { return 13; }
    bool firesAlways() const override { return true; }
    void runButton(int type) override;
};
