// The services facade over the local game services and the recording host.

#include "GameFixture.h"

#include "PlayListener.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/platform/GameServices.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>

namespace {

// Only writing is replaced, so reading still works as usual and a failure can be put down to the
// write alone.
class FailingWrites : public eng::Files {
public:
    bool writeFileAtomic(const std::string&, const std::string&) override { return false; }
};

} // namespace

// Every test starts with the shipped English texts, a new local package and the facade attached to
// it. `local` reaches behind the facade to look at scores or change the package's state.
class Services : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::filesystem::create_directories(dir / "res" / "locales");
        std::filesystem::copy_file(std::filesystem::path(SLIDETOWN_SOURCE_DIR) / "res/locales/en.xml",
                                   dir / "res" / "locales" / "en.xml");
        StringManager::getInstance()->initManager();
        resetServices();
    }

    // The texts are removed before the string manager loads again, so later tests do not see them.
    // The default file access is put back because a test may have installed one that cannot write.
    void TearDown() override {
        std::filesystem::remove_all(dir / "res");
        StringManager::getInstance()->initManager();
        eng::setGameServices(nullptr);
        eng::setFiles(std::make_unique<eng::Files>());
        GameFixture::TearDown();
    }

    // A fresh local package, with the facade attached to it again.
    void resetServices() {
        // The package is owned by the engine, and `local` merely points to it. Each call here
        // replaces the package, so a copy of the old pointer must not be used afterwards.
        auto s = std::make_unique<eng::LocalGameServices>();
        local = s.get();
        eng::setGameServices(std::move(s));
        // The facade is set up after the new package is in place, so that it attaches to this one
        // and not to the one just replaced.
        manager->initManager();
    }
    // Writing the file changes nothing by itself; the facade takes up the values at its next
    // `initManager`.
    void writeConfig(const std::string& xml) {
        std::filesystem::create_directories(dir / "res" / "config");
        std::ofstream(dir / "res" / "config" / "services.xml") << xml;
    }
    // Matches any part of a line and keeps the order of logging, which makes it fit for checking
    // sequences and lines whose full text is not fixed.
    std::vector<std::string> linesContaining(const std::string& part) const {
        std::vector<std::string> out;
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    std::filesystem::path leaderboardFile() const { return dir / "data" / eng::kLeaderboardFileName; }

    ServiceManager* manager = ServiceManager::getInstance();
    eng::LocalGameServices* local = nullptr;
};

TEST_F(Services, ShareAndStoreLinksGoThroughTheHost) {
    std::string message = StringManager::getInstance()->getString("message_share");
    ASSERT_FALSE(message.empty());

    manager->shareApp();
    manager->openStore();
    manager->moreApps();

    EXPECT_EQ(host->sharedTexts(), std::vector<std::string>{message + kDefaultStoreUrl});
    EXPECT_EQ(host->openedUrls(), (std::vector<std::string>{kDefaultStoreUrl, kDefaultMakerUrl}));
}

// One set-up file and what the facade should make of it. The four strings are the values in force
// after loading, whether they come from the file or from the defaults.
struct ConfigCase {
    const char* name;
    std::optional<std::string> xml; // nullopt: no file; "shipped": the repository's file
    std::string store, maker, leaderboard, unit;
    std::string logLine; // expected among the log lines when not empty
};

class ServicesConfig : public Services, public testing::WithParamInterface<ConfigCase> {};

TEST_P(ServicesConfig, ReadsTheSetUpOrKeepsTheDefaults) {
    const ConfigCase& c = GetParam();
    // An empty optional compares unequal to any string, so the "no file" case passes both branches
    // and leaves the directory without a set-up file.
    if (c.xml == "shipped") {
        std::filesystem::create_directories(dir / "res" / "config");
        std::filesystem::copy_file(std::filesystem::path(SLIDETOWN_SOURCE_DIR) / "res/config/services.xml",
                                   dir / "res" / "config" / "services.xml");
    } else if (c.xml) {
        writeConfig(*c.xml);
    }
    // The fixture has already set the facade up without a file; this second call is the one that
    // reads the case's file.
    manager->initManager();

    EXPECT_EQ(manager->getStoreUrl(), c.store);
    EXPECT_EQ(manager->getMakerUrl(), c.maker);
    EXPECT_EQ(manager->getLeaderboardName(), c.leaderboard);
    EXPECT_EQ(manager->getInterstitialUnit(), c.unit);
    if (!c.logLine.empty()) {
        EXPECT_EQ(countLog(c.logLine), 1);
    }

    manager->openStore();
    manager->moreApps();
    EXPECT_EQ(host->openedUrls(), (std::vector<std::string>{c.store, c.maker}));

    // The getters alone would not show that the unit is used. Running an ad to its end puts the
    // unit's name into the log.
    manager->connectGame();
    manager->showInterstitial();
    EXPECT_EQ(countLog("Closed ad screen(" + c.unit + ")."), 1);
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

// "UnsafeLinks" also covers an empty unit and a leaderboard key that is not there: both keep the
// default. "Malformed" breaks off in the middle of a key and leaves all four defaults. The last
// argument names each test after its case, so names may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Services, ServicesConfig,
    testing::Values(ConfigCase{"Missing", std::nullopt, kDefaultStoreUrl, kDefaultMakerUrl, kLeaderboardBasic,
                               kInterstitialUnit, ""},
                    ConfigCase{"Shipped", "shipped", "https://store.example.com/apps/slidetown",
                               "https://store.example.com/developers/example-games", "leaderboard.basic",
                               "admob_interstitial", ""},
                    ConfigCase{"Custom",
                               plist("<key>store_url</key><string>https://apps.example.org/s</string>"
                                     "<key>maker_url</key><string>https://apps.example.org/m</string>"
                                     "<key>leaderboard_basic</key><string>board.town</string>"
                                     "<key>interstitial_unit</key><string>unit_between_games</string>"),
                               "https://apps.example.org/s", "https://apps.example.org/m", "board.town",
                               "unit_between_games", ""},
                    // Links reach the system's opener, so nothing but a web link is taken from the file.
                    ConfigCase{"UnsafeLinks",
                               plist("<key>store_url</key><string>file:///etc/passwd</string>"
                                     "<key>maker_url</key><string>--help</string>"
                                     "<key>interstitial_unit</key><string></string>"),
                               kDefaultStoreUrl, kDefaultMakerUrl, kLeaderboardBasic, kInterstitialUnit,
                               "Could not use services setting store_url : file:///etc/passwd"},
                    ConfigCase{"Malformed", "<plist><dict><key>store_url</key>", kDefaultStoreUrl,
                               kDefaultMakerUrl, kLeaderboardBasic, kInterstitialUnit, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Twelve scores go in and ten stay, highest first: 5 and 0 fall off the end behind 15. Another
// leaderboard has its own list and does not push anything out of this one.
TEST_F(Services, SubmittedScoresKeepTheBestTenOfEachLeaderboard) {
    // Not signed in: nothing is submitted.
    manager->submitScore(kLeaderboardBasic, 500);
    EXPECT_FALSE(std::filesystem::exists(leaderboardFile()));

    manager->connectGame();
    for (int score : {40, 900, 120, 0, 77, 300, 15, 640, 210, 55, 999, 5})
        manager->submitScore(kLeaderboardBasic, score);
    manager->submitScore("leaderboard.other", 3);

    std::vector<int> best = {999, 900, 640, 300, 210, 120, 77, 55, 40, 15};
    EXPECT_EQ(local->scores(kLeaderboardBasic), best);
    EXPECT_EQ(local->scores("leaderboard.other"), std::vector<int>{3});
    EXPECT_EQ(countLog("Score(640) Submitted to Leaderboard : leaderboard.basic"), 1);
    EXPECT_EQ(countLog("Score(3) Submitted to Leaderboard : leaderboard.other"), 1);

    // The scores live in the writable directory and outlive the package.
    auto stored = nlohmann::json::parse(*eng::files().readFile(leaderboardFile().string()));
    EXPECT_EQ(stored[kLeaderboardBasic].get<std::vector<int>>(), best);
    // The new package has no scores in memory, so the list can come just from the file. It also
    // starts signed out, hence the sign-in. The score of 1 is below the tenth place, 15, and
    // leaves the list as it was.
    resetServices();
    local->signIn();
    manager->submitScore(kLeaderboardBasic, 1);
    EXPECT_EQ(local->scores(kLeaderboardBasic), best);

    logLines.clear();
    manager->showAllLeaderboards();
    EXPECT_EQ(
        countLog("Leaderboard leaderboard.basic: 1. 999, 2. 900, 3. 640, 4. 300, 5. 210, 6. 120, 7. 77, "
                 "8. 55, 9. 40, 10. 15"),
        1);
    EXPECT_EQ(countLog("Show all leaderboards."), 1);
}

// When nobody is signed in, the call is spent on signing in and no leaderboard is shown; the
// player has to ask again.
TEST_F(Services, LeaderboardsAskForSignInFirst) {
    manager->showAllLeaderboards();
    EXPECT_EQ(countLog("Connected Game Service!"), 1);
    EXPECT_EQ(countLog("Show all leaderboards."), 0);
    EXPECT_TRUE(local->isSignedIn());
}

// A damaged file (not JSON, not an object, nested deeper than lists of scores, even far deeper than
// the stack could follow) is set aside and the leaderboards start again, with a small file.
TEST_F(Services, DamagedLeaderboardFileIsSetAsideNotOverwritten) {
    // The last case is valid JSON in form but 400000 lists deep, so reading it must not use one
    // level of stack per bracket.
    const std::string damaged[] = {
        "{ not json",
        "[42]",
        R"({"leaderboard.basic": [[500]]})",
        R"({"x": )" + std::string(400000, '[') + std::string(400000, ']') + "}",
    };
    manager->connectGame();
    for (const std::string& text : damaged) {
        // The deep case is some 800000 characters long, so the trace shows no more than the
        // beginning.
        SCOPED_TRACE(text.substr(0, 40));
        // The copy set aside in the round before is removed, so the one compared below must come
        // from this round.
        std::filesystem::remove(leaderboardFile().string() + ".corrupt");
        eng::files().writeFileAtomic(leaderboardFile().string(), text);
        logLines.clear();
        manager->submitScore(kLeaderboardBasic, 42);

        EXPECT_EQ(local->scores(kLeaderboardBasic), std::vector<int>{42});
        EXPECT_EQ(*eng::files().readFile(leaderboardFile().string() + ".corrupt"), text);
        // A single score needs about 26 characters, as in {"leaderboard.basic":[42]}. The limit of
        // 60 leaves room for spacing but not for remains of a large damaged text.
        EXPECT_LT(std::filesystem::file_size(leaderboardFile()), 60u);
        EXPECT_EQ(linesContaining("Damaged leaderboard file").size(), 1u);
    }
}

// What is kept of a file is the lists of scores; anything else is dropped, so that a write never
// carries more than the kept scores.
TEST_F(Services, OnlyListsOfScoresAreWrittenBack) {
    // Inside the list 7 and 5 are kept, while the text, the fraction and the negative number go.
    // "other" and "big" are the two entries counted as dropped; the bad items within a list are
    // not part of that count.
    std::string junk = R"({"leaderboard.basic": [7, "x", 5, 1.5, -3], "other": "y", "big": )" +
                       nlohmann::json(std::string(50000, 'z')).dump() + "}";
    eng::files().writeFileAtomic(leaderboardFile().string(), junk);
    manager->connectGame();
    manager->submitScore(kLeaderboardBasic, 42);
    EXPECT_EQ(local->scores(kLeaderboardBasic), (std::vector<int>{42, 7, 5}));
    auto stored = nlohmann::json::parse(*eng::files().readFile(leaderboardFile().string()));
    EXPECT_EQ(stored, nlohmann::json::parse(R"({"leaderboard.basic": [42, 7, 5]})"));
    EXPECT_EQ(linesContaining("dropped 2 entries that are not lists of scores").size(), 1u);
}

// A file that is there but cannot be read is left as it is: the score is not recorded.
TEST_F(Services, LeaderboardFileThatCannotBeReadIsLeftAlone) {
    // A directory in the file's place exists but cannot be read as a file. The one nested in it
    // shows afterwards that nothing was moved aside or replaced.
    std::filesystem::create_directories(leaderboardFile() / "inside");
    manager->connectGame();
    manager->submitScore(kLeaderboardBasic, 42);
    EXPECT_TRUE(std::filesystem::is_directory(leaderboardFile() / "inside"));
    EXPECT_EQ(countLog("Could not submit score(42) to leaderboard : leaderboard.basic"), 1);
    EXPECT_EQ(linesContaining("Cannot read leaderboard file").size(), 1u);
}

TEST_F(Services, FailedWriteIsNotReportedAsSubmitted) {
    manager->connectGame();
    // The failing access is installed after the sign-in, so the score's own write is what fails.
    eng::setFiles(std::make_unique<FailingWrites>());
    manager->submitScore(kLeaderboardBasic, 42);

    EXPECT_EQ(countLog("Score(42) Submitted to Leaderboard : leaderboard.basic"), 0);
    EXPECT_EQ(countLog("Could not submit score(42) to leaderboard : leaderboard.basic"), 1);
}

// The first call has to load an ad before showing it. While closing, the next one is loaded, so
// the second call begins directly with the display. With ads switched off, the third logs a single
// line and shows nothing, although an ad had been loaded.
TEST_F(Services, InterstitialRunsItsLifeCycleAndIsCachedAgain) {
    manager->showInterstitial();
    manager->showInterstitial();
    local->setAdsEnabled(false);
    manager->showInterstitial();

    // The blank at the end belongs to the logged line; whole lines are compared below, so it must
    // stay.
    const std::string received = "Received ad data(admob_interstitial). ";
    const std::string display = "Display ad screen(admob_interstitial).";
    const std::string willClose = "Will close ad screen(admob_interstitial) and try cache for next screen.";
    const std::string closed = "Closed ad screen(admob_interstitial).";
    EXPECT_EQ(linesContaining(" ad "),
              (std::vector<std::string>{received, display, willClose, received, closed, display, willClose,
                                        received, closed, "Disable ad data(admob_interstitial)."}));
    EXPECT_TRUE(host->openedUrls().empty());
    EXPECT_TRUE(host->sharedTexts().empty());
}

// Codes 1000 to 1002 each have their line; 1003 and 0 stand for codes without one and must log
// nothing. The listener is called directly here, with no package involved.
TEST_F(Services, ConnectionStatusCodesAreLogged) {
    const std::vector<std::pair<int, const char*>> cases = {{1000, "Connected Game Service!"},
                                                            {1001, "Disconnected Game Service!"},
                                                            {1002, "Game Service Connection Error!"},
                                                            {1003, nullptr},
                                                            {0, nullptr}};
    PlayListener listener;
    for (auto& [code, line] : cases) {
        logLines.clear();
        listener.onConnectionStatus(code);
        if (line) {
            EXPECT_EQ(logLines, std::vector<std::string>{line}) << code;
        } else {
            EXPECT_TRUE(logLines.empty()) << code;
        }
    }

    // Through the package: sign in once, then the facade knows.
    logLines.clear();
    // The second call finds the sign-in done and logs that instead of connecting again. Signing
    // out happens on the package itself, and its line still reaches the log.
    manager->connectGame();
    manager->connectGame();
    local->signOut();
    EXPECT_EQ(countLog("Connected Game Service!"), 1);
    EXPECT_EQ(countLog("Already signed game service."), 1);
    EXPECT_EQ(countLog("Disconnected Game Service!"), 1);
}
