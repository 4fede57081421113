// The game in progress survives a kill -9 of the real program at the worst moments, in every city
// kind: the next start opens it as it was when the kill came (at most the move under way is lost),
// and run on, it ends where the uninterrupted game ends, its growth neither lost nor doubled. Ended
// games reach the gallery once and are not resumed once they are there.

#include "Scenario.h"

#include "BlockButton.h"
#include "CityData.h"
#include "GameConstants.h"
#include "LayerBase.h"
#include "PopupButtonNode.h"
#include "SavedGameManager.h"
#include "StartButton.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kFirstSwipe = 4.0;
constexpr double kSwipeEvery = 0.15;
constexpr double kProbeEnd = 36;
constexpr double kProbeStep = 0.5;
// A killed program's shell reports 128 + SIGKILL.
constexpr int kKilled = 128 + 9;

std::string at(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "at %.4f ", t);
    return buf;
}

double swipeTime(int i) {
    return kFirstSwipe + kSwipeEvery * i;
}

// Seeded play that fills the board in about half a minute.
std::string swipes(int from, int to) {
    static const char* dirs[] = {"up", "down", "left", "right"};
    std::string s;
    for (int i = from; i < to; ++i)
        s += at(swipeTime(i)) + "swipe " + dirs[i % 4] + "\n";
    return s;
}

// What must be the same in a game before a kill and after the restart: the board, the scores, the
// city's buildings, levels and decorations, and the growth it is owed. Building kinds change in the
// middle of a growth step, so they are compared only when the city stood still.
json essentials(const json& d, bool withKinds) {
    json e = {{"state", d["state"]},
              {"cityType", d["cityType"]},
              {"score", d["score"]},
              {"best", d["best"]},
              {"highScore", d["highScore"]},
              {"gallery", d["gallery"]},
              {"tiles", d["board"]["tiles"]},
              {"gameEnded", d["board"]["gameEnded"]},
              {"highestMerged", d["board"]["highestMerged"]}};
    const json& c = d["city"];
    json buildings = json::array();
    for (const json& b : c["buildings"])
        buildings.push_back(withKinds ? b : json{{"x", b["x"]}, {"y", b["y"]}, {"level", b["level"]}});
    e["city"] = {{"rewardLevel", c["rewardLevel"]},
                 {"owed", c["upgradeQueue"].get<int>() + (c["busy"].get<bool>() ? 1 : 0)},
                 {"buildings", buildings},
                 {"vehicles", c["vehicles"].size()}};
    for (const char* k :
         {"busStops", "trafficLights", "streetLamps", "roadside", "upTrees", "ship", "lightHouse"})
        e["city"][k] = c[k];
    return e;
}

// One killed run: the swipes it plays, the kill time, and which dump the restart must match.
struct Plan {
    int swipes = 0;        // swipes kSwipeEvery apart from kFirstSwipe
    double lastSwipe = -1; // one more swipe after a pause, at this time (none when < 0)
    double kill = 0;
    double reference = -1;          // the dump the restart must match; the kill time when < 0
    bool eitherOrReference = false; // the restart matches the reference or the kill-time dump
    bool ended = false;             // the game had ended: it goes on to its result screen and the gallery
    bool recorded = false;          // the result was recorded: the menu starts
    // The writes handed over reach the disk before the kill, as in the real time a kill comes after
    // (a headless run goes much faster); false kills at the worst moment.
    bool flush = true;
    // What the kill must have caught the game doing.
    std::function<bool(const json& killed)> caught = [](const json&) { return true; };
};

struct KillPoint {
    const char* name;
    // Sets up the killed run from the probe of an uninterrupted game; false when the probe has no such
    // moment.
    std::function<bool(const std::vector<json>& probe, Plan& plan)> plan;
};

// The first probe dump matching a condition after the first swipe.
const json* firstWhere(const std::vector<json>& probe, const std::function<bool(const json&)>& is) {
    for (const json& d : probe)
        if (d["time"].get<double>() > kFirstSwipe && is(d)) return &d;
    return nullptr;
}

// How many of the swipes began before time t.
int swipesStartedBefore(double t) {
    int n = 0;
    while (swipeTime(n) < t)
        ++n;
    return n;
}

// A growth step that a move began while the city stood still, some seconds into the game: stops the
// swipes with that move (or the one after) and kills `after` seconds after the last of them.
bool killAfterAStepBegan(const std::vector<json>& probe, Plan& p, double after) {
    for (size_t i = 1; i < probe.size(); ++i) {
        double t = probe[i]["time"];
        if (t < kFirstSwipe + 3 || !probe[i]["city"]["busy"] || probe[i - 1]["city"]["busy"]) continue;
        p.swipes = swipesStartedBefore(t);
        p.kill = swipeTime(p.swipes - 1) + after;
        p.caught = [after](const json& d) {
            return after < 1.8 ? d["city"]["busy"].get<bool>()
                               : Scenario::hasScreen(d, LayerBase::LAYER_LEVELUP);
        };
        return true;
    }
    return false;
}

const KillPoint kKillPoints[] = {
    // The new city stands (the skyscraper town's lamps and trees have come), no move made yet.
    {"BeforeTheFirstMove",
     [](const std::vector<json>&, Plan& p) {
         p.swipes = 0;
         p.kill = kFirstSwipe + 1.5;
         return true;
     }},
    {"AfterAMove",
     [](const std::vector<json>&, Plan& p) {
         p.swipes = 30;
         p.kill = swipeTime(29) + 0.3;
         return true;
     }},
    {"DuringASlide",
     [](const std::vector<json>&, Plan& p) {
         p.swipes = 30;
         p.lastSwipe = swipeTime(29) + 0.5;
         p.kill = p.lastSwipe + 6 * kFrame; // the move began two frames ago
         p.reference = p.lastSwipe;
         p.flush = false; // the move waited for the save before it
         p.caught = [](const json& d) { return d["board"]["inputLocked"].get<bool>(); };
         return true;
     }},
    {"TheFrameAMoveEnds",
     [](const std::vector<json>&, Plan& p) {
         p.swipes = 30;
         p.lastSwipe = swipeTime(29) + 0.5;
         p.kill = p.lastSwipe; // moved to the move's last frame by the test
         p.reference = p.lastSwipe;
         p.eitherOrReference = true;
         p.flush = false;
         return true;
     }},
    // Its pictures have changed, its levels not yet.
    {"DuringAGrowthStep",
     [](const std::vector<json>& probe, Plan& p) { return killAfterAStepBegan(probe, p, 1.2); }},
    {"DuringTheLevelUpBanner",
     [](const std::vector<json>& probe, Plan& p) { return killAfterAStepBegan(probe, p, 3.0); }},
    {"DuringTheEndBanner",
     [](const std::vector<json>& probe, Plan& p) {
         const json* end = firstWhere(probe, [](const json& d) { return d["state"] == GAMESTATE_END; });
         if (!end) return false;
         // Later swipes would change nothing: the board takes no moves once it has ended.
         p.swipes = swipesStartedBefore((*end)["time"]);
         p.kill = (*end)["time"].get<double>() + 1.0;
         p.ended = true;
         return true;
     }},
    {"AfterTheResultScreen",
     [](const std::vector<json>& probe, Plan& p) {
         const json* end = firstWhere(probe, [](const json& d) { return d["state"] == GAMESTATE_END; });
         const json* shown = firstWhere(
             probe, [](const json& d) { return Scenario::hasScreen(d, LayerBase::LAYER_GAMEOVER); });
         if (!end || !shown) return false;
         p.swipes = swipesStartedBefore((*end)["time"]);
         p.kill = (*shown)["time"].get<double>() + 1.0;
         p.recorded = true;
         return true;
     }},
};

std::string kindName(const testing::TestParamInfo<int>& info) {
    static const char* kinds[] = {"", "Town", "Farm", "City"};
    return kinds[info.param];
}

class KillAndResume : public testing::TestWithParam<int> {
protected:
    KillAndResume() : s(std::string("resume_") + kindName({GetParam(), 0})) {}

    void killAndResume(const KillPoint& point, const std::vector<json>& probe);

    // Runs from an empty data directory.
    int runFresh(const std::string& script) {
        std::filesystem::remove_all(s.dir() / "data");
        std::filesystem::create_directories(s.dir() / "data");
        return s.run(script, kArgs);
    }

    // The menu, then a game of the kind started, then the plan's swipes.
    std::string opening() {
        if (start.empty()) {
            EXPECT_EQ(runFresh("at 2.9 dump menu.json\nat 3 quit\n"), 0) << s.log();
            start = Scenario::tapOf(s.dump("menu.json"), LayerBase::LAYER_PLAY,
                                    StartButton::BUTTON_BASIC + GetParam() - 1);
        }
        return "at 3 tap " + start + "\n";
    }
    std::string played(const Plan& p) {
        std::string script = opening() + swipes(0, p.swipes);
        if (p.lastSwipe >= 0) script += at(p.lastSwipe) + "swipe left\n";
        return script;
    }

    std::vector<json> probe() {
        std::string script = opening() + swipes(0, static_cast<int>((kProbeEnd - kFirstSwipe) / kSwipeEvery));
        int n = 0;
        for (double t = kFirstSwipe; t < kProbeEnd; t += kProbeStep)
            script += at(t) + "dump probe_" + std::to_string(n++) + ".json\n";
        EXPECT_EQ(runFresh(script), 0) << s.log();
        std::vector<json> out;
        for (int i = 0; i < n; ++i)
            out.push_back(s.dump("probe_" + std::to_string(i) + ".json"));
        return out;
    }

    static constexpr const char* kArgs = "--size 360x640 --seed 7";
    Scenario s;
    std::string start;
};

TEST_P(KillAndResume, RestartShowsTheGameAsItWasAndGoesOnTheSame) {
    const std::vector<json> uninterrupted = probe();
    for (const KillPoint& point : kKillPoints) {
        SCOPED_TRACE(point.name);
        killAndResume(point, uninterrupted);
    }
}

void KillAndResume::killAndResume(const KillPoint& point, const std::vector<json>& probe) {
    Plan p;
    ASSERT_TRUE(point.plan(probe, p)) << "the probe game never reached that moment";
    std::string script = played(p);

    if (p.eitherOrReference) {
        // Find the frame on which the last move ends: the first dump after its swipe with input free.
        std::string frames = script;
        for (int i = 0; i < 30; ++i)
            frames += at(p.lastSwipe + i * kFrame) + "dump frame_" + std::to_string(i) + ".json\n";
        ASSERT_EQ(runFresh(frames), 0) << s.log();
        bool locked = false;
        for (int i = 0; i < 30 && p.kill == p.lastSwipe; ++i) {
            bool now = s.dump("frame_" + std::to_string(i) + ".json")["board"]["inputLocked"];
            if (locked && !now) p.kill = p.lastSwipe + i * kFrame;
            locked = locked || now;
        }
        ASSERT_GT(p.kill, p.lastSwipe) << "no move";
    }

    // The uninterrupted game, and the same one killed.
    const double settle = 12;
    std::string reference = p.reference >= 0 ? at(p.reference) + "dump reference.json\n" : "";
    ASSERT_EQ(runFresh(script + reference + at(p.kill) + "dump killed.json\n" + at(p.kill + settle) +
                       "dump uninterrupted.json\n"),
              0)
        << s.log();
    json uninterrupted = s.dump("uninterrupted.json");
    ASSERT_EQ(runFresh(script + reference + at(p.kill) + "dump killed.json\n" +
                       (p.flush ? at(p.kill) + "flush\n" : "") + at(p.kill) + "kill\n"),
              kKilled)
        << s.log();
    json killed = s.dump("killed.json");
    json before = p.reference >= 0 ? s.dump("reference.json") : killed;
    ASSERT_TRUE(p.caught(killed)) << "the kill came at another moment:\n" << killed.dump(1);

    // The restart, from what the kill left on disk.
    ASSERT_EQ(s.resume(at(0.1) + "dump resumed.json\n" + at(0.1 + settle) + "dump settled.json\n", kArgs), 0)
        << s.log();
    json resumed = s.dump("resumed.json");
    json settled = s.dump("settled.json");

    if (p.recorded) {
        EXPECT_EQ(resumed["state"], GAMESTATE_MAIN);
        EXPECT_TRUE(resumed["board"]["tiles"].empty());
        EXPECT_EQ(resumed["gallery"], killed["gallery"]);
        EXPECT_EQ(resumed["best"], killed["best"]);
        EXPECT_FALSE(std::filesystem::exists(s.dir() / "data" / SavedGameManager::kFileName));
        return;
    }
    // Which moment the restart shows: the one before the kill, or (a kill on the frame a move ends)
    // possibly the one before that move, whose save may not have reached the disk.
    auto still = [](const json& d) { return !d["city"]["busy"].get<bool>(); };
    // The best score goes to the disk on the worker ahead of each move's save: the restart keeps the
    // best of the moment it shows, or what a lost move reached of it (one of its merges, or all).
    auto withBest = [&](json e) {
        int best = resumed["best"].get<int>();
        if (best >= e["best"].get<int>() && best <= killed["best"].get<int>()) e["best"] = best;
        return e;
    };
    json got = essentials(resumed, still(before));
    json want = withBest(essentials(before, still(before)));
    bool moveLost = p.reference >= 0;
    if (p.eitherOrReference && got != want) {
        want = withBest(essentials(killed, still(killed)));
        got = essentials(resumed, still(killed));
        moveLost = false;
    }
    EXPECT_EQ(got, want) << "before the kill:\n" << want.dump(1) << "\nafter the restart:\n" << got.dump(1);
    if (Scenario::hasScreen(before, LayerBase::LAYER_LEVELUP)) {
        EXPECT_TRUE(Scenario::hasScreen(resumed, LayerBase::LAYER_LEVELUP))
            << "the announcement is shown again";
    }

    if (p.ended) {
        EXPECT_EQ(resumed["state"], GAMESTATE_END);
        EXPECT_TRUE(Scenario::hasScreen(settled, LayerBase::LAYER_GAMEOVER));
        EXPECT_EQ(settled["gallery"], killed["gallery"].get<int>() + 1)
            << "the ended game reaches the gallery";
    }
    // Left to itself, the resumed game ends where the uninterrupted one does; when the kill cost the
    // move under way, where a game that never made that move does.
    if (moveLost) {
        Plan stopped = p;
        stopped.lastSwipe = -1;
        ASSERT_EQ(runFresh(played(stopped) + at(p.kill + settle) + "dump uninterrupted.json\n"), 0)
            << s.log();
        uninterrupted = withBest(s.dump("uninterrupted.json"));
    }
    EXPECT_EQ(essentials(settled, true), essentials(uninterrupted, true));
}

INSTANTIATE_TEST_SUITE_P(CityKinds, KillAndResume,
                         testing::Values(CityData::CITYTYPE_BASIC, CityData::CITYTYPE_FARM,
                                         CityData::CITYTYPE_SKYSCAPE),
                         kindName);

} // namespace

namespace {

// Plays a few moves of a town game from the menu and returns the script so far.
std::string aFewMoves(Scenario& s) {
    EXPECT_EQ(s.run("at 2.9 dump menu.json\nat 3 quit\n", "--size 360x640 --seed 7"), 0) << s.log();
    std::string script =
        "at 3 tap " + Scenario::tapOf(s.dump("menu.json"), LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC) +
        "\n";
    for (int i = 0; i < 6; ++i)
        script += at(4 + 0.3 * i) + "swipe " + (i % 2 ? "left" : "up") + "\n";
    return script;
}

} // namespace

// A game left on purpose (home or back and yes, restart and yes) is not resumed; after a restart the
// new game is the one kept.
TEST(LeftOnPurpose, HomeBackAndRestartAreNotResumed) {
    const std::string kArgs = "--size 360x640 --seed 7";
    for (const char* way : {"home", "back", "restart"}) {
        SCOPED_TRACE(way);
        Scenario s(std::string("left_") + way);
        std::string script = aFewMoves(s) + "at 6.5 dump game.json\n";
        ASSERT_EQ(s.run(script + "at 6.6 quit\n", kArgs), 0) << s.log();
        json game = s.dump("game.json");
        ASSERT_GT(game["score"].get<int>(), 0);
        if (way == std::string("back"))
            script += "at 6.6 key back\n";
        else
            script += "at 6.6 tap " +
                      Scenario::tapOf(game, LayerBase::LAYER_PLAY,
                                      way == std::string("home") ? BlockButton::BUTTON_HOME
                                                                 : BlockButton::BUTTON_RESTART) +
                      "\n";
        script += "at 7.5 dump asked.json\n";
        ASSERT_EQ(s.run(script + "at 7.6 quit\n", kArgs), 0) << s.log();
        script +=
            "at 7.6 tap " +
            Scenario::tapOf(s.dump("asked.json"), LayerBase::LAYER_MESSAGEBOX, PopupButtonNode::BUTTON_YES) +
            "\nat 9 dump left.json\nat 9.1 quit\n";
        ASSERT_EQ(s.run(script, kArgs), 0) << s.log();
        json left = s.dump("left.json");

        ASSERT_EQ(s.resume("at 0.5 dump again.json\n", kArgs), 0) << s.log();
        json again = s.dump("again.json");
        if (way == std::string("restart")) {
            EXPECT_EQ(again["state"], GAMESTATE_PLAY);
            EXPECT_EQ(again["score"], 0);
            EXPECT_EQ(again["board"]["tiles"], left["board"]["tiles"]);
        } else {
            EXPECT_EQ(again["state"], GAMESTATE_MAIN);
            EXPECT_FALSE(std::filesystem::exists(s.dir() / "data" / SavedGameManager::kFileName));
        }
        EXPECT_EQ(again["best"], game["best"]);
    }
}

// SIGTERM (a logout, a service manager, Ctrl+C as SIGINT) ends the program normally: it saves the game
// and the next start resumes it.
TEST(Terminated, BySignalTheGameIsSavedAndResumed) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Scenario s(std::string("signal_") + std::to_string(sig));
        std::string marker = (s.dir() / "marker.json").string();
        std::string script = aFewMoves(s) + "at 20 dump " + marker + "\nat 900 quit\n";
        std::ofstream(s.dir() / "script.txt") << script;
        std::string data = (s.dir() / "data").string(), file = (s.dir() / "script.txt").string();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(2);
            execl(SLIDETOWN_BINARY, SLIDETOWN_BINARY, "--headless", "--size", "360x640", "--seed", "7",
                  "--data-dir", data.c_str(), "--script", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 6000 && !std::filesystem::exists(marker); ++i)
            ::usleep(5000);
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        json before = s.dump("marker.json");

        ASSERT_EQ(s.resume("at 0.5 dump resumed.json\n", "--size 360x640 --seed 7"), 0) << s.log();
        json resumed = s.dump("resumed.json");
        EXPECT_EQ(essentials(resumed, true), essentials(before, true));
    }
}
