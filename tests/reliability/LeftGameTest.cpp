// Leaving an ended game while its banner still runs: nothing of that game may reach what follows.

#include "game/GameFixture.h"
#include "game/LayerTestSupport.h"

#include "GameConstants.h"
#include "HudLayer.h"

TEST_F(GameFixture, MenuCancelsTheBannerOfTheGameLeft) {
    addTestPictures(dir,
                    {"ui/title.png", "ui/airplane.png", "ui/title_nomoremoves.png", "ui/title_perfect.png"},
                    100, 50);
    auto created = HudLayer::create();
    created->setContentSize(eng::stage().visibleSize());
    created->onInitialize(LayerBase::LAYER_HUD);
    HudLayer* hud = scene->addChild(std::move(created));
    int posts = 0;
    for (const char* e : {Events::SHOW_GAMEOVER, Events::SHOW_GAMECLEAR})
        eng::stage().events().addObserver(this, e, [&](const eng::Event&) { ++posts; });

    for (auto show : {&HudLayer::showNoMoreMoves, &HudLayer::showClearGame}) {
        (hud->*show)(eng::EventObject());
        steps(60);
        hud->showTitle(); // the menu flow, as the home or retry button starts it
        steps(240);
        EXPECT_EQ(posts, 0);
        EXPECT_EQ(hud->getOverlayNode()->opacity(), 0);
    }
    eng::stage().events().removeAllObservers(this);
}
