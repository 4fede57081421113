// Whole-game runs to the end of a game and through the pop-ups: game over by playing a seeded game
// with a fixed swipe pattern, retry, close, the gallery after three games, the option switches shared
// by both option screens, and the back key on every screen. Each step replays the script so far.

#include "Scenario.h"

#include "BlockButton.h"
#include "CityData.h"
#include "GalleryLayer.h"
#include "GameConstants.h"
#include "LayerBase.h"
#include "OptionLayer.h"
#include "PopupButtonNode.h"
#include "StartButton.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

std::string at(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "at %.3f ", t);
    return buf;
}

// Each replay must start from an empty writable directory, or the replays' games pile up in the
// gallery.
// The small frame size keeps the long replays quick; design units are the same at any size.
int runFresh(Scenario& s, const std::string& script) {
    std::filesystem::remove_all(s.dir() / "data");
    std::filesystem::create_directories(s.dir() / "data");
    return s.run(script, "--size 360x640 --seed 7");
}

// Seeded play that dies quickly: this order fills the board in about half a minute.
std::string swipes(double from, double to) {
    static const char* dirs[] = {"up", "down", "left", "right"};
    std::string s;
    int i = 0;
    for (double t = from; t < to; t += 0.15, ++i)
        s += at(t) + "swipe " + dirs[i % 4] + "\n";
    return s;
}

// Plays from `from` with swipes and dumps every half second; returns the time of the first dump
// that shows the game-over screen with its buttons, and that dump. The swipes after that moment are
// dropped from `script`, so the next replay reaches the same screen at the same time.
std::pair<double, json> playToGameOver(Scenario& s, std::string& script, double from,
                                       const std::string& tag) {
    const double kLimit = 45;
    std::string probe = script + swipes(from, from + kLimit);
    std::vector<double> times;
    for (double t = from + 0.5; t < from + kLimit + 5; t += 0.5) {
        times.push_back(t);
        probe += at(t) + "dump " + tag + "_" + std::to_string(times.size()) + ".json\n";
    }
    EXPECT_EQ(runFresh(s, probe + at(from + kLimit + 5.1) + "quit\n"), 0) << s.log();
    for (size_t i = 0; i < times.size(); ++i) {
        json d = s.dump(tag + "_" + std::to_string(i + 1) + ".json");
        if (Scenario::hasButton(d, LayerBase::LAYER_GAMEOVER, PopupButtonNode::BUTTON_RETRY) &&
            Scenario::hasButton(d, LayerBase::LAYER_GAMEOVER, PopupButtonNode::BUTTON_CLOSE_ICON)) {
            script += swipes(from, times[i]);
            return {times[i], d};
        }
    }
    ADD_FAILURE() << "no game over in " << tag;
    return {from, json::object()};
}

// The pixels of a box (visible design units, as the dump gives them) in a screenshot of a frame whose
// visible area is 270 × 480 units; empty when the file cannot be read.
std::vector<unsigned char> pixelsIn(const std::filesystem::path& png, const json& box) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 4);
    if (!data) return {};
    double scale = w / 270.0;
    int x0 = static_cast<int>(box[0].get<double>() * scale),
        x1 = x0 + static_cast<int>(box[2].get<double>() * scale);
    int top = h - static_cast<int>((box[1].get<double>() + box[3].get<double>()) * scale);
    int bottom = h - static_cast<int>(box[1].get<double>() * scale);
    std::vector<unsigned char> out;
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
            out.insert(out.end(), data + (static_cast<size_t>(y) * w + x) * 4,
                       data + (static_cast<size_t>(y) * w + x) * 4 + 4);
    stbi_image_free(data);
    return out;
}

json boxOf(const json& d, int screen, int id) {
    for (auto& b : d["buttons"])
        if (b["screen"] == screen && b["id"] == id) return b["box"];
    ADD_FAILURE() << "no button " << id << " on screen " << screen;
    return json::array({0, 0, 0, 0});
}

std::string settings(const Scenario& s) {
    std::ifstream in(s.dir() / "data" / "settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Three games played to their end: retry starts the same kind of game afresh, the back key leads
// back to the menu, close uncovers the ended board, and the gallery then pages through all three.
TEST(EndScreens, GameOverRetryCloseAndTheGalleryOfThreeGames) {
    Scenario s("end_screens");
    std::string script = "at 3 dump menu.json\n";
    ASSERT_EQ(runFresh(s, script + "at 3.1 quit\n"), 0) << s.log();
    json menu = s.dump("menu.json");
    const std::string start = Scenario::tapOf(menu, LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC);
    script += "at 3.2 tap " + start + "\n";

    // Game 1 ends; retry.
    auto [t1, over1] = playToGameOver(s, script, 4.5, "g1");
    ASSERT_FALSE(over1.empty());
    EXPECT_EQ(over1["state"], GAMESTATE_END);
    EXPECT_TRUE(over1["board"]["gameEnded"]);
    EXPECT_EQ(over1["gallery"], 1);
    const int score1 = over1["score"];
    EXPECT_GT(score1, 0);
    script += at(t1 + 0.05) + "tap " +
              Scenario::tapOf(over1, LayerBase::LAYER_GAMEOVER, PopupButtonNode::BUTTON_RETRY) + "\n" +
              at(t1 + 1) + "dump retry.json\n";
    ASSERT_EQ(runFresh(s, script + at(t1 + 1.1) + "quit\n"), 0) << s.log();
    json retry = s.dump("retry.json");
    EXPECT_EQ(retry["state"], GAMESTATE_PLAY);
    EXPECT_EQ(retry["cityType"], CityData::CITYTYPE_BASIC);
    EXPECT_EQ(retry["score"], 0);
    EXPECT_EQ(retry["board"]["tiles"].size(), 2u);
    EXPECT_FALSE(retry["board"]["gameEnded"]);
    EXPECT_FALSE(Scenario::hasScreen(retry, LayerBase::LAYER_GAMEOVER));

    // Game 2 ends; the back key leaves for the menu without a question.
    auto [t2, over2] = playToGameOver(s, script, t1 + 1.5, "g2");
    ASSERT_FALSE(over2.empty());
    const int score2 = over2["score"];
    script += at(t2 + 0.05) + "key back\n" + at(t2 + 1) + "dump back.json\n";
    ASSERT_EQ(runFresh(s, script + at(t2 + 1.1) + "quit\n"), 0) << s.log();
    json back = s.dump("back.json");
    EXPECT_EQ(back["state"], GAMESTATE_MAIN);
    EXPECT_FALSE(Scenario::hasScreen(back, LayerBase::LAYER_GAMEOVER));
    EXPECT_FALSE(Scenario::hasScreen(back, LayerBase::LAYER_MESSAGEBOX));
    EXPECT_TRUE(back["board"]["tiles"].empty());

    // Game 3 from the menu ends; close uncovers the ended board, whose home button goes to the menu
    // without a question.
    script += at(t2 + 1.5) + "tap " + start + "\n";
    auto [t3, over3] = playToGameOver(s, script, t2 + 3, "g3");
    ASSERT_FALSE(over3.empty());
    const int score3 = over3["score"];
    EXPECT_EQ(over3["gallery"], 3);
    script += at(t3 + 0.05) + "tap " +
              Scenario::tapOf(over3, LayerBase::LAYER_GAMEOVER, PopupButtonNode::BUTTON_CLOSE_ICON) + "\n" +
              at(t3 + 1) + "dump ended.json\n";
    ASSERT_EQ(runFresh(s, script + at(t3 + 1.1) + "quit\n"), 0) << s.log();
    json ended = s.dump("ended.json");
    EXPECT_EQ(ended["state"], GAMESTATE_END);
    EXPECT_FALSE(Scenario::hasScreen(ended, LayerBase::LAYER_GAMEOVER));
    EXPECT_EQ(ended["board"]["tiles"], over3["board"]["tiles"]);
    script += at(t3 + 1.2) + "tap " +
              Scenario::tapOf(ended, LayerBase::LAYER_PLAY, BlockButton::BUTTON_HOME) + "\n" + at(t3 + 2.5) +
              "dump closed.json\n";
    ASSERT_EQ(runFresh(s, script + at(t3 + 2.6) + "quit\n"), 0) << s.log();
    json closed = s.dump("closed.json");
    EXPECT_EQ(closed["state"], GAMESTATE_MAIN);
    EXPECT_EQ(closed["score"], 0);
    EXPECT_FALSE(Scenario::hasScreen(closed, LayerBase::LAYER_MESSAGEBOX));
    EXPECT_TRUE(closed["board"]["tiles"].empty());
    EXPECT_EQ(closed["best"], std::max({score1, score2, score3}));

    // The gallery holds the three games, best first, and pages right 1 → 2 → 3 → 1, then left to 3.
    std::vector<int> scores{score1, score2, score3};
    std::sort(scores.rbegin(), scores.rend());
    std::string stored = settings(s);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_NE(stored.find("\"rank_record_" + std::to_string(n) + "\": " + std::to_string(scores[n - 1])),
                  std::string::npos)
            << stored;
        EXPECT_TRUE(
            std::filesystem::exists(s.dir() / "data" / "rank" / ("rank_" + std::to_string(n) + ".png")));
    }
    double t = t3 + 3;
    script += at(t) + "tap " + Scenario::tapOf(closed, LayerBase::LAYER_PLAY, BlockButton::BUTTON_GALLERY) +
              "\n" + at(t + 1.5) + "dump gallery.json\n";
    ASSERT_EQ(runFresh(s, script + at(t + 1.6) + "quit\n"), 0) << s.log();
    json gallery = s.dump("gallery.json");
    ASSERT_TRUE(Scenario::hasScreen(gallery, LayerBase::LAYER_GALLERY));
    EXPECT_EQ(gallery["gallery"], 3);
    const std::string right = Scenario::tapOf(gallery, LayerBase::LAYER_GALLERY, GalleryLayer::TOUCH_RIGHT);
    const std::string left = Scenario::tapOf(gallery, LayerBase::LAYER_GALLERY, GalleryLayer::TOUCH_LEFT);
    t += 2;
    script += at(t - 0.3) + "screenshot page_1.png\n";
    for (int i = 1; i <= 3; ++i, t += 0.5)
        script +=
            at(t) + "tap " + right + "\n" + at(t + 0.4) + "screenshot page_r" + std::to_string(i) + ".png\n";
    script += at(t) + "tap " + left + "\n" + at(t + 0.4) + "screenshot page_l1.png\n" + at(t + 0.45) +
              "dump paged.json\n";
    ASSERT_EQ(runFresh(s, script + at(t + 0.5) + "quit\n"), 0) << s.log();
    json paged = s.dump("paged.json");
    EXPECT_TRUE(Scenario::hasButton(paged, LayerBase::LAYER_GALLERY, GalleryLayer::TOUCH_RIGHT));
    EXPECT_EQ(paged["gallery"], 3);

    // The score sits between the arrows: the pictures there tell the pages apart.
    ASSERT_NE(scores[0], scores[1]);
    ASSERT_NE(scores[1], scores[2]);
    ASSERT_NE(scores[0], scores[2]);
    json leftBox = boxOf(gallery, LayerBase::LAYER_GALLERY, GalleryLayer::TOUCH_LEFT),
         rightBox = boxOf(gallery, LayerBase::LAYER_GALLERY, GalleryLayer::TOUCH_RIGHT);
    json scoreBox = json::array(
        {leftBox[0].get<double>() + leftBox[2].get<double>(), leftBox[1],
         rightBox[0].get<double>() - leftBox[0].get<double>() - leftBox[2].get<double>(), leftBox[3]});
    auto shot = [&](const char* name) { return pixelsIn(s.dir() / name, scoreBox); };
    auto page1 = shot("page_1.png"), page2 = shot("page_r1.png"), page3 = shot("page_r2.png");
    ASSERT_FALSE(page1.empty());
    EXPECT_NE(page1, page2);
    EXPECT_NE(page2, page3);
    EXPECT_NE(page1, page3);
    EXPECT_EQ(shot("page_r3.png"), page1); // right from the last page wraps to the first
    EXPECT_EQ(shot("page_l1.png"), page3); // left from the first goes to the last
}

// The sound switch is one stored option: off on the menu's options is off in the game's options.
TEST(EndScreens, SoundSwitchedOffOnTheMainOptionsStaysOffInTheGame) {
    Scenario s("options");
    std::string script = "at 3 dump menu.json\n";
    ASSERT_EQ(runFresh(s, script + "at 3.1 quit\n"), 0) << s.log();
    json menu = s.dump("menu.json");
    script += "at 3.2 tap " + Scenario::tapOf(menu, LayerBase::LAYER_PLAY, BlockButton::BUTTON_MAIN_OPTION) +
              "\nat 4.5 dump main.json\n";
    ASSERT_EQ(runFresh(s, script + "at 4.6 quit\n"), 0) << s.log();
    json main = s.dump("main.json");
    ASSERT_TRUE(Scenario::hasScreen(main, LayerBase::LAYER_MAINOPTION));
    EXPECT_EQ(settings(s).find("\"OPTION_AUDIO\": false"), std::string::npos);

    script += "at 4.7 tap " + Scenario::tapOf(main, LayerBase::LAYER_MAINOPTION, OptionLayer::ID_SFX) +
              "\nat 5 screenshot main_off.png\n" + "at 5.1 tap " +
              Scenario::tapOf(main, LayerBase::LAYER_MAINOPTION, PopupButtonNode::BUTTON_CLOSE_ICON) + "\n" +
              "at 6 tap " + Scenario::tapOf(menu, LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC) +
              "\nat 7.5 dump game.json\n";
    ASSERT_EQ(runFresh(s, script + "at 7.6 quit\n"), 0) << s.log();
    json game = s.dump("game.json");
    EXPECT_FALSE(Scenario::hasScreen(game, LayerBase::LAYER_MAINOPTION));
    EXPECT_EQ(game["state"], GAMESTATE_PLAY);
    EXPECT_NE(settings(s).find("\"OPTION_AUDIO\": false"), std::string::npos) << settings(s);

    script += "at 7.7 tap " + Scenario::tapOf(game, LayerBase::LAYER_PLAY, BlockButton::BUTTON_GAME_OPTION) +
              "\nat 9 dump options.json\n" + "at 9 screenshot game_off.png\n";
    ASSERT_EQ(runFresh(s, script + "at 9.1 quit\n"), 0) << s.log();
    json options = s.dump("options.json");
    ASSERT_TRUE(Scenario::hasScreen(options, LayerBase::LAYER_GAMEOPTION));
    EXPECT_TRUE(Scenario::hasButton(options, LayerBase::LAYER_GAMEOPTION, OptionLayer::ID_SFX));

    // Switched back on in the game, it is on for the next launch too.
    script +=
        "at 9.2 tap " + Scenario::tapOf(options, LayerBase::LAYER_GAMEOPTION, OptionLayer::ID_SFX) + "\n";
    ASSERT_EQ(runFresh(s, script + "at 9.5 quit\n"), 0) << s.log();
    EXPECT_NE(settings(s).find("\"OPTION_AUDIO\": true"), std::string::npos) << settings(s);
}

// The back key, screen by screen: a pop-up closes, the menu asks to quit, a game asks to exit.
TEST(EndScreens, BackKeyOnEveryScreen) {
    Scenario s("back_key");
    std::string script = "at 3 dump menu.json\n";
    ASSERT_EQ(runFresh(s, script + "at 3.1 quit\n"), 0) << s.log();
    json menu = s.dump("menu.json");
    double t = 3.2;
    // Opens something, checks it, presses back and checks what is left.
    auto step = [&](const std::string& open, const std::function<void(const json&)>& opened,
                    const std::function<void(const json&)>& after) {
        std::string name = std::to_string(static_cast<int>(t * 10));
        script += open + at(t + 1.3) + "dump open" + name + ".json\n" + at(t + 1.4) + "key back\n" +
                  at(t + 2.2) + "dump back" + name + ".json\n";
        ASSERT_EQ(runFresh(s, script + at(t + 2.3) + "quit\n"), 0) << s.log();
        opened(s.dump("open" + name + ".json"));
        after(s.dump("back" + name + ".json"));
        t += 2.5;
    };
    auto gone = [](int type, int state) {
        return [=](const json& d) {
            EXPECT_FALSE(Scenario::hasScreen(d, type)) << type;
            EXPECT_EQ(d["state"], state);
        };
    };
    auto shown = [](int type) {
        return [=](const json& d) { EXPECT_TRUE(Scenario::hasScreen(d, type)) << type; };
    };
    auto tap = [&](const json& d, int screen, int id) {
        return at(t) + "tap " + Scenario::tapOf(d, screen, id) + "\n";
    };

    // Menu: the quit question; back closes it again.
    step(
        "", [](const json& d) { EXPECT_FALSE(Scenario::hasScreen(d, LayerBase::LAYER_MESSAGEBOX)); },
        shown(LayerBase::LAYER_MESSAGEBOX));
    step("", shown(LayerBase::LAYER_MESSAGEBOX), gone(LayerBase::LAYER_MESSAGEBOX, GAMESTATE_MAIN));
    step(tap(menu, LayerBase::LAYER_PLAY, BlockButton::BUTTON_MAIN_OPTION),
         shown(LayerBase::LAYER_MAINOPTION), gone(LayerBase::LAYER_MAINOPTION, GAMESTATE_MAIN));
    step(tap(menu, LayerBase::LAYER_PLAY, BlockButton::BUTTON_GALLERY), shown(LayerBase::LAYER_GALLERY),
         gone(LayerBase::LAYER_GALLERY, GAMESTATE_MAIN));

    // Help replaces the main options; back closes it.
    script += tap(menu, LayerBase::LAYER_PLAY, BlockButton::BUTTON_MAIN_OPTION) + at(t + 1.3) +
              "dump options_for_help.json\n";
    ASSERT_EQ(runFresh(s, script + at(t + 1.4) + "quit\n"), 0) << s.log();
    json options = s.dump("options_for_help.json");
    t += 1.5;
    step(
        tap(options, LayerBase::LAYER_MAINOPTION, OptionLayer::ID_HELP),
        [](const json& d) {
            EXPECT_TRUE(Scenario::hasScreen(d, LayerBase::LAYER_HELP));
            EXPECT_FALSE(Scenario::hasScreen(d, LayerBase::LAYER_MAINOPTION));
        },
        gone(LayerBase::LAYER_HELP, GAMESTATE_MAIN));

    // In a game: the options close, and back on the board asks to exit; back again keeps playing.
    script += tap(menu, LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC) + at(t + 1.3) + "dump game.json\n";
    ASSERT_EQ(runFresh(s, script + at(t + 1.4) + "quit\n"), 0) << s.log();
    json game = s.dump("game.json");
    ASSERT_EQ(game["state"], GAMESTATE_PLAY);
    t += 1.5;
    step(tap(game, LayerBase::LAYER_PLAY, BlockButton::BUTTON_GAME_OPTION),
         shown(LayerBase::LAYER_GAMEOPTION), gone(LayerBase::LAYER_GAMEOPTION, GAMESTATE_PLAY));
    step(
        "", [](const json& d) { EXPECT_FALSE(Scenario::hasScreen(d, LayerBase::LAYER_MESSAGEBOX)); },
        shown(LayerBase::LAYER_MESSAGEBOX));
    step("", shown(LayerBase::LAYER_MESSAGEBOX), [&](const json& d) {
        EXPECT_FALSE(Scenario::hasScreen(d, LayerBase::LAYER_MESSAGEBOX));
        EXPECT_EQ(d["state"], GAMESTATE_PLAY);
        EXPECT_EQ(d["board"]["tiles"], game["board"]["tiles"]);
    });
}
