// The gallery survives a crash at any step of a re-ranking: every operation on files and settings is
// a possible crash point, and a restart must find every committed record with its own picture.

#include "game/GameFixture.h"

#include "GameConstants.h"
#include "ScreenShotManager.h"

#include "engine/core/Image.h"
#include "engine/core/Texture.h"
#include "engine/platform/Graphics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Crash {};

// Counts every change to files (the settings store writes through it too) and crashes at a chosen
// one, or makes it fail as a full disk, a denied permission or a failing device would. With torn
// writes the crashing write leaves half its temporary file behind, as a write never synced would.
class FaultFiles : public eng::Files {
public:
    bool writeFileAtomic(const std::string& path, const std::string& data) override {
        if (crashDue() && tornWrites)
            std::ofstream(path + ".tmp", std::ios::binary) << data.substr(0, data.size() / 2);
        if (tick()) return false;
        if (settingsReadOnly && path.ends_with("settings.json")) return false;
        return Files::writeFileAtomic(path, data);
    }
    bool renameFile(const std::string& from, const std::string& to) override {
        return !tick() && Files::renameFile(from, to);
    }
    bool removeFile(const std::string& path) override { return !tick() && Files::removeFile(path); }
    bool createDirectory(const std::string& path) override { return !tick() && Files::createDirectory(path); }

    int crashAt = -1; // index of the operation that crashes; -1: none
    bool tornWrites = false;
    bool settingsReadOnly = false; // writes of the settings file fail (without a crash)
    int failAt = -1;               // index of the first operation that fails with `failErrno`; -1: none
    bool failOnward = false;       // every operation from failAt on fails (a disk that stays full)
    int failErrno = ENOSPC;
    int ops = 0;

private:
    bool crashDue() const { return crashAt >= 0 && ops >= crashAt; }
    // Counts the operation; true when it is to fail.
    bool tick() {
        if (crashDue()) throw Crash{};
        bool fail = failAt >= 0 && (ops == failAt || (failOnward && ops > failAt));
        ++ops;
        if (fail) errno = failErrno;
        return fail;
    }
};

// Pictures carry their game's score in the red and green channels, so a picture can be matched to
// the score stored beside it.
eng::Image scorePicture(int score) {
    eng::Image img = eng::Image::blank(1, 1);
    img.at(0, 0)[0] = static_cast<uint8_t>(score & 255);
    img.at(0, 0)[1] = static_cast<uint8_t>(score >> 8);
    img.at(0, 0)[3] = 255;
    return img;
}

class ScoreGraphics : public eng::Graphics {
public:
    std::optional<eng::Image> renderNode(eng::Node&, float) override { return scorePicture(score); }
    int score = 0;
};

using Games = std::vector<int>; // scores, best first

Games best(Games games) {
    std::sort(games.rbegin(), games.rend());
    if (games.size() > 15) games.resize(15);
    return games;
}

} // namespace

class GalleryCrash : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto g = std::make_unique<ScoreGraphics>();
        graphics = g.get();
        eng::platform().setGraphics(std::move(g));
        gallery = ScreenShotManager::getInstance();
    }
    void TearDown() override {
        eng::setFiles(std::make_unique<eng::Files>());
        std::filesystem::remove_all(dataDir());
        eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(""));
        gallery->initManager();
        eng::textureCache().clear();
        GameFixture::TearDown();
    }

    std::filesystem::path dataDir() const { return dir / "data"; }
    std::string settingsPath() const { return (dataDir() / "settings.json").string(); }

    // A stored gallery: the pictures and one settings file, written directly. Slot numbers may skip.
    void store(const std::vector<std::pair<int, int>>& slotScores) {
        std::filesystem::remove_all(dataDir());
        std::filesystem::create_directories(dataDir() / "rank");
        nlohmann::json keys = nlohmann::json::object();
        for (auto [slot, score] : slotScores) {
            keys[kRankKeyPrefix + std::to_string(slot)] = score;
            eng::savePng(scorePicture(score),
                         (dataDir() / ("rank/rank_" + std::to_string(slot) + ".png")).string());
        }
        keys[kBestScoreKey] = 4242;
        std::ofstream(settingsPath()) << keys.dump();
    }

    // A new process: fresh settings store and files, the gallery read back.
    void restart(std::unique_ptr<eng::Files> f = std::make_unique<eng::Files>()) {
        eng::setFiles(std::move(f));
        eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(settingsPath()));
        eng::textureCache().clear();
        gallery->initManager();
    }

    // What a restart finds, checked for consistency: ranks in order, each picture showing its own
    // score, nothing left in the directory but the slots' pictures.
    Games loaded() {
        Games out;
        const auto& records = gallery->getRecords();
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& r = *records[i];
            EXPECT_EQ(r.getRank(), static_cast<int>(i) + 1);
            EXPECT_EQ(r.getSnapShotPath(), ScreenShotManager::getSaveFileName(static_cast<int>(i) + 1));
            auto data = eng::files().readFile((dataDir() / r.getSnapShotPath()).string());
            auto img = data ? eng::decodeImage(*data, "snapshot") : std::nullopt;
            EXPECT_TRUE(img) << r.getSnapShotPath();
            if (img) {
                EXPECT_EQ(img->at(0, 0)[0] | img->at(0, 0)[1] << 8, r.getScore()) << r.getSnapShotPath();
            }
            out.push_back(r.getScore());
        }
        std::set<std::string> expected, found;
        for (size_t n = 1; n <= records.size(); ++n)
            expected.insert("rank_" + std::to_string(n) + ".png");
        for (auto& name : eng::files().listDirectory((dataDir() / "rank").string()))
            if (!name.ends_with(".tmp")) found.insert(name);
        EXPECT_EQ(found, expected);
        std::ifstream in(settingsPath());
        auto settings = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(settings.is_object()) << "settings file does not parse";
        if (settings.is_object()) {
            EXPECT_EQ(settings.value(kBestScoreKey, 0), 4242);
        }
        return out;
    }

    ScoreGraphics* graphics = nullptr;
    ScreenShotManager* gallery = nullptr;
    std::unique_ptr<eng::Node> city = eng::Node::create();
};

struct CrashCase {
    friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::pair<int, int>> stored; // slot, score
    int newScore;                            // 0: the crash hits the re-ranking at start-up
    bool tornWrites = false;
    bool crashRecoveryToo = false;
};

class GalleryCrashAtEveryStep : public GalleryCrash, public testing::WithParamInterface<CrashCase> {
protected:
    // Runs the re-ranking of the case on files that crash at operation k (-1: never); returns how
    // many operations ran.
    int runUntilCrash(int k) {
        const CrashCase& c = GetParam();
        store(c.stored);
        auto f = std::make_unique<FaultFiles>();
        FaultFiles* faults = f.get();
        faults->tornWrites = c.tornWrites;
        if (c.newScore) restart();
        eng::setFiles(std::move(f));
        eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(settingsPath()));
        faults->crashAt = k;
        try {
            if (c.newScore) {
                graphics->score = c.newScore;
                gallery->updateRecord(c.newScore, city.get());
            } else {
                gallery->initManager();
            }
        } catch (const Crash&) {
        }
        return faults->ops;
    }
};

TEST_P(GalleryCrashAtEveryStep, RestartKeepsEveryCommittedRecord) {
    const CrashCase& c = GetParam();
    Games before;
    for (auto& s : c.stored)
        before.push_back(s.second);
    Games without = best(before), with = without;
    if (c.newScore) {
        before.push_back(c.newScore);
        with = best(before);
    }

    const int total = runUntilCrash(-1);
    ASSERT_GT(total, 0);
    RecordProperty("crash_points", total);
    restart();
    EXPECT_EQ(loaded(), with);

    for (int k = 0; k < total; ++k) {
        SCOPED_TRACE("crash at operation " + std::to_string(k) + " of " + std::to_string(total));
        runUntilCrash(k);
        if (c.crashRecoveryToo) {
            // The restart crashes as well, at each of its own steps in turn.
            for (int j = 0;; ++j) {
                auto f = std::make_unique<FaultFiles>();
                FaultFiles* faults = f.get();
                faults->crashAt = j;
                bool crashed = false;
                try {
                    restart(std::move(f));
                } catch (const Crash&) {
                    crashed = true;
                }
                if (!crashed || faults->ops < j) break;
            }
        }
        restart();
        Games found = loaded();
        EXPECT_TRUE(found == with || found == without) << "found " << testing::PrintToString(found);
        if (HasFailure()) break;
    }
}

namespace {

// All 15 slots held, slot N scoring 1600 - 100 N.
std::vector<std::pair<int, int>> fullGallery() {
    std::vector<std::pair<int, int>> records;
    for (int slot = 1; slot <= 15; ++slot)
        records.emplace_back(slot, 1600 - 100 * slot);
    return records;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    GalleryCrash, GalleryCrashAtEveryStep,
    testing::Values(CrashCase{"NewGameInTheMiddle", {{1, 300}, {2, 200}, {3, 100}}, 150, false, true},
                    CrashCase{"FullGalleryNewBest", fullGallery(), 5000},
                    CrashCase{"FullGalleryNewGameDropsOut", fullGallery(), 50},
                    CrashCase{"GapsClosedAtStartUp", {{1, 100}, {3, 500}, {4, 50}, {9, 70}}, 0, false, true},
                    CrashCase{"TornWrites", {{1, 300}, {2, 200}, {4, 100}}, 250, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Score keys that cannot be written while the pictures move: the next start pairs every picture
// with its own score again.
TEST_F(GalleryCrash, UnwritableSettingsDuringRankingAreMendedAtTheNextStart) {
    store({{1, 300}, {2, 200}, {3, 100}});
    restart();
    auto f = std::make_unique<FaultFiles>();
    f->settingsReadOnly = true;
    restart(std::move(f));
    graphics->score = 250;
    gallery->updateRecord(250, city.get());
    restart();
    EXPECT_EQ(loaded(), (Games{300, 250, 200, 100}));
}

// A real process killed at random moments while it records games: every restart finds a consistent
// gallery that never shrank and whose scores never fell.
TEST_F(GalleryCrash, SurvivesSigkillWhileRecording) {
    store({});
    restart();
    Games previous;
    std::mt19937 rng(20240611);
    int kills = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(settingsPath()));
            gallery->initManager();
            std::mt19937 games(static_cast<unsigned>(round));
            for (int i = 0; i < 100000; ++i) {
                graphics->score = std::uniform_int_distribution<int>(1, 60000)(games);
                gallery->updateRecord(graphics->score, city.get());
            }
            _exit(0);
        }
        usleep(std::uniform_int_distribution<unsigned>(2000, 40000)(rng));
        kills += kill(child, SIGKILL) == 0;
        int status = 0;
        waitpid(child, &status, 0);

        restart();
        Games found = loaded();
        ASSERT_GE(found.size(), previous.size()) << "round " << round;
        for (size_t i = 0; i < previous.size(); ++i)
            ASSERT_GE(found[i], previous[i]) << "round " << round << " rank " << i + 1;
        previous = found;
    }
    EXPECT_EQ(kills, 25);
    EXPECT_FALSE(previous.empty());
}

namespace {

// True when `found` is the best 15 of the stored games and some of the games played.
bool bestOfStoredAndSome(const Games& found, const Games& stored, const Games& played) {
    for (unsigned mask = 0; mask < (1u << played.size()); ++mask) {
        Games all = stored;
        for (size_t i = 0; i < played.size(); ++i)
            if (mask & (1u << i)) all.push_back(played[i]);
        if (best(all) == found) return true;
    }
    return false;
}

} // namespace

struct FailureCase {
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::pair<int, int>> stored; // slot, score
    int newScore;                            // 0: the failure hits the re-ranking at start-up
    bool onward = false;                     // the disk stays full once the failure happened
};

class GalleryFailureAtEveryStep : public GalleryCrash, public testing::WithParamInterface<FailureCase> {
protected:
    void record(int score) {
        graphics->score = score;
        gallery->updateRecord(score, city.get());
    }

    // One session whose files fail from operation `failAt` of its first re-ranking on (-1: never),
    // then three more games and a visit to the gallery; returns the operations of that re-ranking.
    int session(int failAt, int error) {
        const FailureCase& c = GetParam();
        store(c.stored);
        if (c.newScore) restart();
        auto f = std::make_unique<FaultFiles>();
        FaultFiles* faults = f.get();
        eng::setFiles(std::move(f));
        eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(settingsPath()));
        faults->failAt = failAt;
        faults->failOnward = c.onward;
        faults->failErrno = error;
        if (c.newScore)
            record(c.newScore);
        else
            gallery->initManager();
        int ops = faults->ops;
        for (int score : kLater)
            record(score);
        gallery->refreshSavedData();
        // Whatever the files went through, every record in memory shows its own picture, or none.
        for (const auto& r : gallery->getRecords()) {
            auto data = eng::files().readFile((dataDir() / r->getSnapShotPath()).string());
            auto img = data ? eng::decodeImage(*data, "snapshot") : std::nullopt;
            if (img) {
                EXPECT_EQ(img->at(0, 0)[0] | img->at(0, 0)[1] << 8, r->getScore()) << r->getSnapShotPath();
            }
        }
        return ops;
    }

    static constexpr int kLater[] = {5000, 2, 777};
};

// A failed step of a re-ranking (a full disk, a denied permission, an I/O error) at each of its file
// operations: nothing the session does afterwards puts a picture where a record on disk still owns
// one, and a restart pairs every picture with its own score.
TEST_P(GalleryFailureAtEveryStep, NoPictureEverShowsAnotherGamesScore) {
    const FailureCase& c = GetParam();
    Games stored, played(std::begin(kLater), std::end(kLater));
    for (auto& s : c.stored)
        stored.push_back(s.second);
    if (c.newScore) played.push_back(c.newScore);

    const int total = session(-1, 0);
    ASSERT_GT(total, 0);
    const int errors[] = {ENOSPC, EACCES, EIO};
    for (int k = 0; k < total; ++k) {
        int error = errors[k % 3];
        SCOPED_TRACE("failure (" + std::string(std::strerror(error)) + ") at operation " + std::to_string(k) +
                     " of " + std::to_string(total));
        logLines.clear();
        session(k, error);
        restart();
        Games found = loaded();
        EXPECT_TRUE(bestOfStoredAndSome(found, stored, played)) << "found " << testing::PrintToString(found);
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    GalleryFailure, GalleryFailureAtEveryStep,
    testing::Values(FailureCase{"NewGameInTheMiddle", {{1, 300}, {2, 200}, {3, 100}}, 150},
                    FailureCase{"FullGalleryNewBest", fullGallery(), 5000},
                    FailureCase{"FullGalleryDiskStaysFull", fullGallery(), 750, true},
                    FailureCase{"GapsClosedAtStartUp", {{1, 100}, {3, 500}, {4, 50}, {9, 70}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory in the place of the journal's temporary file: no journal can be written, so the first
// game is not ranked, and the games after it must not be saved over the fifteenth record's picture.
TEST_F(GalleryCrash, AJournalThatCannotBeWrittenStopsRecordingForTheSession) {
    auto stored = fullGallery();
    store(stored);
    restart();
    std::filesystem::create_directory(dataDir() / "rank" / "rerank.json.tmp");
    for (int score : {5000, 900, 50}) {
        graphics->score = score;
        gallery->updateRecord(score, city.get());
    }
    EXPECT_EQ(
        std::count_if(logLines.begin(), logLines.end(),
                      [](auto& l) { return l.find("no more games are recorded this session") != l.npos; }),
        1);
    std::filesystem::remove(dataDir() / "rank" / "rerank.json.tmp");
    restart();
    Games without;
    for (auto& s : stored)
        without.push_back(s.second);
    EXPECT_EQ(loaded(), without);
}
