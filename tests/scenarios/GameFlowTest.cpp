// Whole-game runs through the real program: menu, starting a game, swipes, the back key and its
// questions. Each step replays the script so far (runs are deterministic for a seed) and reads the
// dump to find where the next button is.

#include "Scenario.h"

#include "CityData.h"
#include "GameConstants.h"
#include "LayerBase.h"
#include "PopupButtonNode.h"

#include <string>

using nlohmann::json;

TEST(GameFlow, MenuThenGameThenSwipesThenBackKeyQuestion) {
    Scenario s("flow");
    std::string script = "at 3 dump menu.json\n";
    ASSERT_EQ(s.run(script + "at 3.1 quit\n"), 0) << s.log();
    json menu = s.dump("menu.json");
    EXPECT_EQ(menu["state"], GAMESTATE_MAIN);
    for (int id : {100, 101, 102, 4, 5, 6, 9})
        EXPECT_TRUE(Scenario::hasButton(menu, LayerBase::LAYER_PLAY, id)) << id;
    EXPECT_TRUE(menu["board"]["tiles"].empty());

    // Start a basic town.
    script += "at 3.2 tap " + Scenario::tapOf(menu, LayerBase::LAYER_PLAY, 100) + "\nat 4.5 dump game.json\n";
    ASSERT_EQ(s.run(script + "at 4.6 quit\n"), 0) << s.log();
    json game = s.dump("game.json");
    EXPECT_EQ(game["state"], GAMESTATE_PLAY);
    EXPECT_EQ(game["cityType"], CityData::CITYTYPE_BASIC);
    ASSERT_EQ(game["board"]["tiles"].size(), 2u);
    for (auto& t : game["board"]["tiles"])
        EXPECT_EQ(t["value"], 2);
    for (int id : {1, 2, 3})
        EXPECT_TRUE(Scenario::hasButton(game, LayerBase::LAYER_PLAY, id)) << id;
    EXPECT_FALSE(Scenario::hasButton(game, LayerBase::LAYER_PLAY, 100));

    // Swipes move tiles and grow the score.
    for (int i = 0; i < 12; ++i) {
        static const char* dirs[] = {"left", "down", "right", "down"};
        script += "at " + std::to_string(5 + i * 0.4) + " swipe " + dirs[i % 4] + "\n";
    }
    script += "at 10.5 dump swiped.json\n";
    ASSERT_EQ(s.run(script + "at 10.6 quit\n"), 0) << s.log();
    json swiped = s.dump("swiped.json");
    EXPECT_GT(swiped["board"]["tiles"].size(), 2u);
    EXPECT_GT(swiped["score"].get<int>(), 0);
    EXPECT_GE(swiped["best"].get<int>(), swiped["score"].get<int>());

    // The back key asks before leaving the game; a tap on the board behind the question does nothing.
    script += "at 11 key back\nat 12 dump asked.json\n";
    ASSERT_EQ(s.run(script + "at 12.1 quit\n"), 0) << s.log();
    json asked = s.dump("asked.json");
    EXPECT_TRUE(Scenario::hasScreen(asked, LayerBase::LAYER_MESSAGEBOX));
    EXPECT_EQ(asked["state"], GAMESTATE_PLAY);
    // The in-game option button stands outside the question's frame.
    script +=
        "at 12.2 tap " + Scenario::tapOf(swiped, LayerBase::LAYER_PLAY, 1) + "\nat 13 dump behind.json\n";
    ASSERT_EQ(s.run(script + "at 13.1 quit\n"), 0) << s.log();
    json behind = s.dump("behind.json");
    EXPECT_EQ(behind["state"], GAMESTATE_PLAY);
    EXPECT_EQ(behind["board"]["tiles"], asked["board"]["tiles"]);
    EXPECT_FALSE(Scenario::hasScreen(behind, LayerBase::LAYER_GAMEOPTION));

    // Confirming returns to the menu with the score reset.
    script += "at 13.2 tap " +
              Scenario::tapOf(asked, LayerBase::LAYER_MESSAGEBOX, PopupButtonNode::BUTTON_YES) +
              "\nat 15 dump left.json\n";
    ASSERT_EQ(s.run(script + "at 15.1 quit\n"), 0) << s.log();
    json left = s.dump("left.json");
    EXPECT_EQ(left["state"], GAMESTATE_MAIN);
    EXPECT_EQ(left["score"], 0);
    EXPECT_TRUE(left["board"]["tiles"].empty());
    EXPECT_FALSE(Scenario::hasScreen(left, LayerBase::LAYER_MESSAGEBOX));
    EXPECT_EQ(left["best"], swiped["best"]);
}

TEST(GameFlow, QuitQuestionInTheMenuEndsTheProgramCleanly) {
    Scenario s("quit");
    std::string script = "at 3 key back\nat 4 dump asked.json\n";
    ASSERT_EQ(s.run(script + "at 4.1 quit\n"), 0) << s.log();
    json asked = s.dump("asked.json");
    ASSERT_TRUE(Scenario::hasScreen(asked, LayerBase::LAYER_MESSAGEBOX));
    // No quit line: the program must end by itself through the question's first button.
    EXPECT_EQ(s.run(script + "at 4.2 tap " +
                    Scenario::tapOf(asked, LayerBase::LAYER_MESSAGEBOX, PopupButtonNode::BUTTON_YES) + "\n"),
              0)
        << s.log();
}
