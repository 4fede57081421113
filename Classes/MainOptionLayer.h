// The options of the menu: sound switches, rate, more apps and help.
#pragma once

#include "OptionLayer.h"

#include <memory>

class MainOptionLayer : public OptionLayer {
public:
    static std::unique_ptr<MainOptionLayer> create() { return std::make_unique<MainOptionLayer>(); }

    void showHelp();

protected:
    float getFrameHeight() const override { return 0.75f; }
    std::vector<int> getTextButtonTypes() const override;
    std::vector<int> getTouchOrder() const override;
    std::vector<int> getDelayedButtons() const override;
    const char* getCloseEvent() const override;
    void runTextButton(int id) override;
};
