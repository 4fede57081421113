// The saved game's stored form: what is written reads back the same, and a file that is not a saved
// game of this version with every value in range is refused with a reason, never half taken.

#include "SavedGameSample.h"

#include <gtest/gtest.h>

#include <functional>

using nlohmann::json;

// Goes through text once, so that writing and parsing are covered too, then checks further badge
// targets on the JSON value directly.
TEST(SavedGameTest, ReadsBackWhatItWrote) {
    SavedGame g = savedGameSample();
    std::string error;
    auto back = SavedGame::fromJson(json::parse(g.toJson().dump()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, g);

    // Each badge must have something to sit on in the sample: vehicle 1 is the second of its two,
    // and the lighthouse is standing. The default badge covers the case of none.
    for (SavedBadge badge : {SavedBadge{}, SavedBadge{SavedBadge::Vehicle, DecorationList::Roadside, 1},
                             SavedBadge{SavedBadge::LightHouse, DecorationList::Roadside, 0}}) {
        g.city.badge = badge;
        back = SavedGame::fromJson(g.toJson(), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->city.badge, badge);
    }
}

// Each case spoils one thing in a valid save and names a piece of the error it must cause. To add
// one, change nothing else, or another check may refuse the file first.
TEST(SavedGameTest, RefusesWhatIsNotASavedGameOfThisVersion) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* reason; // part of the error
    };
    // The record cases leave the board alone and alter what should lead to it: the sample was
    // played with seed 7, so seed 8 replays to a different game, and 4 extra points match no
    // replay.
    const Case cases[] = {
        {"an array", [](json& j) { j = json::array(); }, "not a saved game"},
        {"no format", [](json& j) { j.erase("format"); }, "not a saved game"},
        {"another program's file", [](json& j) { j["format"] = "settings"; }, "not a saved game"},
        {"a newer version", [](json& j) { j["version"] = 2; }, "newer version (2)"},
        {"version zero", [](json& j) { j["version"] = 0; }, "version"},
        {"another board size", [](json& j) { j["board"]["size"] = 5; }, "another size (5)"},
        {"an unknown city", [](json& j) { j["cityType"] = 4; }, "cityType"},
        {"an unknown phase", [](json& j) { j["phase"] = "paused"; }, "phase"},
        {"a score of the wrong kind", [](json& j) { j["score"] = "120"; }, "score"},
        {"a negative score", [](json& j) { j["score"] = -2; }, "score"},
        {"a tile off the board",
         [](json& j) {
             // Columns run from 0 to 3, so x = 4 is the first one past the edge.
             j["board"]["tiles"][0] = {4, 0, 2};
         },
         "off the board"},
        {"a tile of value 3",
         [](json& j) {
             // Not a power of two, though the cell itself is valid.
             j["board"]["tiles"][0] = {0, 0, 3};
         },
         "tile value"},
        {"a tile of value 2^18",
         [](json& j) {
             // A power of two this time, 262144, so it is the size of the value that must be
             // refused.
             j["board"]["tiles"][0] = {0, 0, 1 << 18};
         },
         "tile value"},
        {"two tiles on a cell",
         [](json& j) {
             // Moves the second tile onto the first one's cell. Its value 4 is legal, which leaves
             // the shared cell as the only fault.
             json& tiles = j["board"]["tiles"];
             tiles[1] = {tiles[0][0], tiles[0][1], 4};
         },
         "two tiles"},
        {"a tile not a triple",
         [](json& j) {
             // The JSON library turns a braced list of plain numbers into an array, so this is a
             // tile with its value left out.
             j["board"]["tiles"][1] = {0, 0};
         },
         "[x, y, value]"},
        {"seventeen tiles",
         [](json& j) {
             // One tile more than the 16 cells. The last, i = 16, lands on (0, 4), off the board,
             // yet the reason expected is the number of tiles.
             j["board"]["tiles"] = json::array();
             for (int i = 0; i < 17; ++i)
                 j["board"]["tiles"].push_back({i % 4, i / 4, 2});
         },
         "too many"},
        {"an empty board", [](json& j) { j["board"]["tiles"] = json::array(); }, "empty"},
        {"a building missing", [](json& j) { j["city"]["buildings"].erase(3); }, "every lot"},
        {"a building off its lot", [](json& j) { j["city"]["buildings"][0]["x"] = 0; }, "off its lot"},
        {"a building of unknown type", [](json& j) { j["city"]["buildings"][0]["type"] = 3; }, "type"},
        {"a picture without a shape", [](json& j) { j["city"]["buildings"][0]["build"] = 3; }, "no shape"},
        {"an unknown decoration list", [](json& j) { j["city"]["decorations"][0]["list"] = "statues"; },
         "statues"},
        {"a lamp among the trees", [](json& j) { j["city"]["decorations"][3]["kind"] = 15; }, "its list"},
        {"a decoration off the grid", [](json& j) { j["city"]["decorations"][3]["x"] = -3; }, "x"},
        {"a vehicle in the river", [](json& j) { j["city"]["vehicles"][0]["x"] = -2; }, "off the road"},
        {"a vehicle leaving the grid",
         [](json& j) {
             // Braced pairs that each begin with a string become a JSON object. The whole vehicle
             // is replaced because its place and direction are judged together.
             j["city"]["vehicles"][0] = {{"kind", 4}, {"x", 0}, {"y", 1}, {"dir", 3}};
         },
         "off the road"},
        {"the ship as a vehicle", [](json& j) { j["city"]["vehicles"][0]["kind"] = 10; }, "kind"},
        {"a badge on nothing", [](json& j) { j["city"]["badge"]["index"] = 2; }, "nothing"},
        {"a badge on no ship",
         [](json& j) {
             // The sample has no ship, so this known target has nothing to carry the badge.
             j["city"]["badge"] = {{"on", "ship"}};
         },
         "nothing"},
        {"an unknown badge target",
         [](json& j) {
             // The error has to repeat the unknown word itself.
             j["city"]["badge"] = {{"on", "moon"}};
         },
         "moon"},
        {"no city", [](json& j) { j.erase("city"); }, "city"},
        {"a move changed",
         [](json& j) { j["record"]["moves"] = "B" + j["record"]["moves"].get<std::string>().substr(1); },
         "do not lead to its board"},
        {"a move missing",
         [](json& j) { j["record"]["moveCount"] = j["record"]["moveCount"].get<int>() - 1; }, "record"},
        {"another seed", [](json& j) { j["record"]["seed"] = 8; }, "do not lead to its board"},
        {"a score that was not made", [](json& j) { j["score"] = j["score"].get<int>() + 4; },
         "do not lead to its board"},
        {"a record of another city", [](json& j) { j["record"]["city"] = "farm"; }, "another city kind"},
        {"no record", [](json& j) { j.erase("record"); }, "record is missing"},
        {"too much growth owed", [](json& j) { j["pendingGrowth"] = 1000; }, "pendingGrowth"},
        {"a reward level of 0", [](json& j) { j["city"]["rewardLevel"] = 0; }, "rewardLevel"},
    };
    // Written out once; each case then spoils its own copy, so no change carries over to the next.
    const json good = savedGameSample().toJson();
    for (const Case& c : cases) {
        json j = good;
        c.change(j);
        std::string error;
        // Expectations rather than assertions, so one failing case does not hide the rest; the
        // case's label says which it was.
        EXPECT_FALSE(SavedGame::fromJson(j, error)) << c.what;
        // Being refused is not enough: the reason must match, or a case could pass because of some
        // unrelated check.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}
