// The gallery's records: loading, re-ranking of files and keys, recording a finished game.

#include "GameFixture.h"

#include "GameConstants.h"
#include "ScreenShotManager.h"

#include "engine/core/Image.h"
#include "engine/core/Texture.h"
#include "engine/platform/Graphics.h"
#include "engine/platform/SlicedWorker.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace {

// A 1×1 picture whose red channel tells which game it shows.
std::string pictureData(int id) {
    eng::Image img = eng::Image::blank(1, 1);
    img.at(0, 0)[0] = static_cast<uint8_t>(id);
    img.at(0, 0)[3] = 255;
    return eng::encodePng(img);
}

// Renders every node as a picture with the next id, as a GPU would render the city.
class FakeGraphics : public eng::Graphics {
public:
    std::optional<eng::Image> renderNode(eng::Node&, float scale) override {
        ++renders;
        lastScale = scale;
        eng::Image img = eng::Image::blank(1, height);
        img.at(0, 0)[0] = static_cast<uint8_t>(nextId);
        img.at(0, 0)[3] = 255;
        return img;
    }
    int nextId = 99;
    int height = 1;
    int renders = 0;
    float lastScale = 0;
};

// Remembers every written path and can refuse chosen renames.
class RecordingFiles : public eng::Files {
public:
    bool writeFileAtomic(const std::string& path, const std::string& data) override {
        written.push_back(path);
        return Files::writeFileAtomic(path, data);
    }
    bool renameFile(const std::string& from, const std::string& to) override {
        if (!failRenameFrom.empty() && from.ends_with(failRenameFrom)) return false;
        return Files::renameFile(from, to);
    }
    std::vector<std::string> written;
    std::string failRenameFrom;
};

std::string key(int n) {
    return kRankKeyPrefix + std::to_string(n);
}

} // namespace

class GalleryRecords : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto f = std::make_unique<RecordingFiles>();
        files = f.get();
        eng::setFiles(std::move(f));
        auto g = std::make_unique<FakeGraphics>();
        graphics = g.get();
        eng::platform().setGraphics(std::move(g));
        eng::textureCache().clear();
        std::filesystem::create_directories(rankDir());
        gallery = ScreenShotManager::getInstance();
    }

    void TearDown() override {
        // Leave the singleton empty for whatever test runs next.
        std::filesystem::remove_all(dir / "data");
        gallery->initManager();
        eng::textureCache().clear();
        eng::setFiles(std::make_unique<eng::Files>());
        GameFixture::TearDown();
    }

    std::filesystem::path rankDir() const { return dir / "data" / "rank"; }
    eng::SettingsStore& settings() { return eng::platform().settings(); }

    // A stored record: the score key of the slot and a picture showing `id`.
    void seed(int slot, int score, int id) {
        if (score) settings().setInt(key(slot), score);
        if (id)
            eng::files().writeFileAtomic((rankDir() / ("rank_" + std::to_string(slot) + ".png")).string(),
                                         pictureData(id));
    }
    // The id shown by a picture under the writable directory; -1 when the file is missing.
    int pictureId(const std::string& name) {
        auto data = eng::files().readFile((dir / "data" / name).string());
        if (!data) return -1;
        auto img = eng::decodeImage(*data, name);
        return img ? img->at(0, 0)[0] : -1;
    }
    std::set<std::string> rankFiles() {
        auto names = eng::files().listDirectory(rankDir().string());
        return {names.begin(), names.end()};
    }
    std::map<int, int> storedScores() {
        std::map<int, int> out;
        for (int n = 1; n <= 20; ++n)
            if (settings().contains(key(n))) out[n] = settings().getInt(key(n), 0);
        return out;
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : logLines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    std::string fullPath(const std::string& name) const { return (dir / "data" / name).string(); }

    RecordingFiles* files = nullptr;
    FakeGraphics* graphics = nullptr;
    ScreenShotManager* gallery = nullptr;
    std::unique_ptr<eng::Node> city = eng::Node::create();
};

TEST_F(GalleryRecords, NewGameIsRankedBetweenTheStoredOnes) {
    seed(1, 300, 1);
    seed(2, 120, 2);
    gallery->initManager();
    ASSERT_TRUE(eng::textureCache().load(fullPath("rank/rank_1.png")));
    ASSERT_TRUE(eng::textureCache().load(fullPath("rank/rank_2.png")));
    logLines.clear();

    graphics->nextId = 3;
    gallery->updateRecord(200, city.get());

    EXPECT_EQ(graphics->renders, 1);
    EXPECT_EQ(graphics->lastScale, 1.0f);
    EXPECT_EQ(linesStartingWith("success rename"),
              (std::vector<std::string>{
                  "success rename temp thumb file : rank/rank_1.png -> rank/rank_1_temp.png",
                  "success rename temp thumb file : rank/rank_2.png -> rank/rank_2_temp.png",
                  "success rename temp thumb file : rank/rank_15.png -> rank/rank_3_temp.png",
                  "success rename thumb file : rank/rank_1_temp.png -> rank/rank_1.png",
                  "success rename thumb file : rank/rank_3_temp.png -> rank/rank_2.png",
                  "success rename thumb file : rank/rank_2_temp.png -> rank/rank_3.png",
              }));
    EXPECT_EQ(storedScores(), (std::map<int, int>{{1, 300}, {2, 200}, {3, 120}}));
    EXPECT_EQ(rankFiles(), (std::set<std::string>{"rank_1.png", "rank_2.png", "rank_3.png"}));
    EXPECT_EQ(pictureId("rank/rank_1.png"), 1);
    EXPECT_EQ(pictureId("rank/rank_2.png"), 3);
    EXPECT_EQ(pictureId("rank/rank_3.png"), 2);

    ASSERT_EQ(gallery->getCount(), 3);
    for (int rank = 1; rank <= 3; ++rank) {
        ASSERT_NE(gallery->getData(rank), nullptr);
        EXPECT_EQ(gallery->getData(rank)->getSnapShotPath(), ScreenShotManager::getSaveFileName(rank));
    }
    EXPECT_EQ(gallery->getData(2)->getScore(), 200);
    // The moved pictures must be read again by the screens that show them.
    EXPECT_EQ(eng::textureCache().size(), 0u);
}

TEST_F(GalleryRecords, FirstRecordCreatesTheDirectory) {
    std::filesystem::remove_all(rankDir());
    gallery->initManager();
    EXPECT_EQ(gallery->getCount(), 0);
    EXPECT_EQ(gallery->getData(1), nullptr);

    graphics->nextId = 7;
    gallery->updateRecord(40, city.get());

    EXPECT_EQ(countLog("Could not found 'rank' directory. try create 'rank' directory."), 1);
    EXPECT_EQ(rankFiles(), (std::set<std::string>{"rank_1.png"}));
    EXPECT_EQ(pictureId("rank/rank_1.png"), 7);
    EXPECT_EQ(storedScores(), (std::map<int, int>{{1, 40}}));
    ASSERT_NE(gallery->getData(1), nullptr);
    EXPECT_EQ(gallery->getData(1)->getScore(), 40);
}

TEST_F(GalleryRecords, LoadingSkipsIncompleteSlotsAndClosesGaps) {
    seed(1, 100, 1);
    seed(2, 70, 0); // score without a picture
    seed(3, 500, 3);
    seed(4, 50, 4);
    seed(5, 0, 5);    // picture without a score
    seed(16, 10, 16); // beyond the slots read back
    gallery->initManager();

    EXPECT_EQ(linesStartingWith("found rank data"),
              (std::vector<std::string>{
                  "found rank data 01 : score(100), snapshot(rank/rank_1.png).",
                  "found rank data 03 : score(500), snapshot(rank/rank_3.png).",
                  "found rank data 04 : score(50), snapshot(rank/rank_4.png).",
              }));
    EXPECT_EQ(rankFiles(), (std::set<std::string>{"rank_1.png", "rank_2.png", "rank_3.png"}));
    EXPECT_EQ(pictureId("rank/rank_1.png"), 3);
    EXPECT_EQ(pictureId("rank/rank_2.png"), 1);
    EXPECT_EQ(pictureId("rank/rank_3.png"), 4);
    EXPECT_EQ(storedScores(), (std::map<int, int>{{1, 500}, {2, 100}, {3, 50}}));
    ASSERT_EQ(gallery->getCount(), 3);
    EXPECT_EQ(gallery->getData(3)->getScore(), 50);
}

TEST_F(GalleryRecords, GameWithoutPointsRecordsNothing) {
    seed(1, 300, 1);
    seed(2, 120, 2);
    gallery->initManager();
    auto filesBefore = rankFiles();
    auto scoresBefore = storedScores();

    for (int score : {0, -5})
        gallery->updateRecord(score, city.get());

    EXPECT_EQ(graphics->renders, 0);
    EXPECT_EQ(rankFiles(), filesBefore);
    EXPECT_EQ(storedScores(), scoresBefore);
    EXPECT_EQ(gallery->getRecords().size(), 2u);
}

TEST_F(GalleryRecords, CountStopsAtTenButEveryRecordIsReachable) {
    for (int n = 1; n <= 12; ++n)
        seed(n, 1000 - n * 10, n);
    gallery->initManager();

    EXPECT_EQ(gallery->getCount(), 10);
    ASSERT_NE(gallery->getData(11), nullptr);
    EXPECT_EQ(gallery->getData(11)->getScore(), 890);
    ASSERT_NE(gallery->getData(12), nullptr);
    for (int rank : {-1, 0, 13})
        EXPECT_EQ(gallery->getData(rank), nullptr) << rank;
}

// The picture has as many pixels per unit as the frame the player saw, up to 2048 on its long side.
TEST_F(GalleryRecords, SnapshotTakesTheFramesPixelDensity) {
    eng::stage().setDesignResolution({320, 480});
    struct Case {
        eng::Size frame, city;
        float scale;
    } cases[] = {
        {{1080, 1920}, {263, 300}, 4.0f},   // HDR phone: four pixels per unit
        {{360, 640}, {263, 300}, 4.0f / 3}, // a small window
        {{320, 480}, {263, 300}, 1.0f},     // the design size itself
        {{4320, 7680}, {263, 300}, 2048.0f / 300},
    };
    int score = 100;
    for (const Case& c : cases) {
        eng::stage().setFrameSize(c.frame);
        city->setContentSize(c.city);
        gallery->updateRecord(score += 10, city.get());
        EXPECT_FLOAT_EQ(graphics->lastScale, c.scale) << c.frame.width;
    }
}

// Recorded a step a frame (the browser's worker with no time to spare): the picture is read back in
// the frame after the hand-over, encoded over the next ones, written, and the gallery re-ranked in a
// last step; the list changes only then. A page closed on the way leaves the gallery as it was.
TEST_F(GalleryRecords, ARecordChangesFilesAndListOnlyOnceItsPictureIsComplete) {
    seed(1, 300, 1);
    seed(2, 120, 2);
    gallery->initManager();
    const auto filesBefore = rankFiles();
    const auto scoresBefore = storedScores();
    auto listAndScoresUnchanged = [&] {
        EXPECT_EQ(gallery->getRecords().size(), 2u);
        EXPECT_EQ(storedScores(), scoresBefore);
    };
    graphics->height = 40; // three bands of rows
    graphics->nextId = 3;
    for (bool closedOnTheWay : {true, false}) {
        SCOPED_TRACE(closedOnTheWay ? "closed on the way" : "to the end");
        eng::platform().setWorker(std::make_unique<eng::SlicedWorker>(0, [] { return 0.0; }));
        gallery->updateRecord(200, city.get());
        for (int frame = 0; frame < 2; ++frame) {
            listAndScoresUnchanged();
            EXPECT_EQ(rankFiles(), filesBefore);
            eng::platform().worker().dispatchCompletions();
        }
        eng::platform().worker().dispatchCompletions(); // the last band, and the picture's file
        listAndScoresUnchanged();
        EXPECT_EQ(rankFiles().size(), filesBefore.size() + 1);
        if (closedOnTheWay) {
            eng::platform().setWorker(std::make_unique<eng::Worker>());
            gallery->initManager();
            listAndScoresUnchanged();
            EXPECT_EQ(rankFiles(), filesBefore);
            continue;
        }
        eng::platform().worker().dispatchCompletions();
        ASSERT_EQ(gallery->getRecords().size(), 3u);
        EXPECT_EQ(pictureId("rank/rank_2.png"), 3);
        EXPECT_EQ(storedScores(), (std::map<int, int>{{1, 300}, {2, 200}, {3, 120}}));
    }
}

TEST_F(GalleryRecords, FailedSnapshotChangesNothing) {
    seed(1, 300, 1);
    seed(2, 120, 2);
    gallery->initManager();
    auto filesBefore = rankFiles();
    auto scoresBefore = storedScores();

    // No GPU, and no node at all.
    gallery->updateRecord(500, nullptr);
    eng::platform().setGraphics(std::make_unique<eng::NullGraphics>());
    ASSERT_TRUE(eng::textureCache().load(fullPath("rank/rank_1.png")));
    gallery->updateRecord(500, city.get());

    EXPECT_EQ(countLog("Could not save new snapshot!"), 2);
    EXPECT_EQ(rankFiles(), filesBefore);
    EXPECT_EQ(storedScores(), scoresBefore);
    EXPECT_EQ(pictureId("rank/rank_1.png"), 1);
    EXPECT_EQ(pictureId("rank/rank_2.png"), 2);
    ASSERT_EQ(gallery->getRecords().size(), 2u);
    EXPECT_EQ(gallery->getData(1)->getScore(), 300);
    EXPECT_EQ(eng::textureCache().size(), 0u);
}

TEST_F(GalleryRecords, FailedStagingNeverCostsAPicture) {
    seed(1, 300, 1);
    seed(2, 120, 2);
    gallery->initManager();
    files->failRenameFrom = "rank/rank_2.png";

    graphics->nextId = 3;
    gallery->updateRecord(200, city.get());

    // The record that could not be staged keeps its picture and its score under its old slot.
    EXPECT_EQ(pictureId("rank/rank_1.png"), 1);
    EXPECT_EQ(pictureId("rank/rank_2.png"), 2);
    EXPECT_EQ(settings().getInt(key(1), 0), 300);
    EXPECT_EQ(settings().getInt(key(2), 0), 120);
    EXPECT_EQ(pictureId(gallery->getRecords()[1]->getSnapShotPath()), 3);
}

// Scores of the wrong kind or range, or nested where a number belongs: those games' pictures are kept
// beside their slots (and said so), wherever the slot lies, while the readable records are re-ranked.
TEST_F(GalleryRecords, PicturesOfUnreadableScoresAreKept) {
    std::ofstream(fullPath("settings.json")) << R"({"rank_record_1": 300, "rank_record_2": "abc",
        "rank_record_3": 120, "rank_record_4": -5, "rank_record_5": 99999999999, "rank_record_6": [400],
        "rank_record_7": 1.5, "TREE_SEEDS": 300})";
    eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(fullPath("settings.json")));
    for (int n = 1; n <= 7; ++n)
        seed(n, 0, n);
    gallery->initManager();

    EXPECT_EQ(rankFiles(),
              (std::set<std::string>{"rank_1.png", "rank_2.png", "rank_2.png.kept", "rank_4.png.kept",
                                     "rank_5.png.kept", "rank_6.png.kept", "rank_7.png.kept"}));
    for (int n : {2, 4, 5, 6, 7}) {
        EXPECT_EQ(pictureId("rank/rank_" + std::to_string(n) + ".png.kept"), n) << n;
        EXPECT_EQ(countLog("Score of gallery slot " + std::to_string(n) +
                           " unreadable; snapshot kept as rank/rank_" + std::to_string(n) + ".png.kept"),
                  1);
    }
    EXPECT_EQ(pictureId("rank/rank_2.png"), 3);
    EXPECT_EQ(storedScores(), (std::map<int, int>{{1, 300}, {2, 120}}));
}

struct FullGalleryCase {
    const char* name;
    int newScore;
};

class GalleryRecordsFull : public GalleryRecords, public testing::WithParamInterface<FullGalleryCase> {};

// Fifteen stored games (slot n scores (16 − n) × 100 and shows picture n) and one more game: the 15
// best stay, each picture with its own score.
TEST_P(GalleryRecordsFull, KeepsTheFifteenBest) {
    std::vector<std::pair<int, int>> games; // score, picture id
    for (int n = 1; n <= 15; ++n) {
        seed(n, (16 - n) * 100, n);
        games.push_back({(16 - n) * 100, n});
    }
    gallery->initManager();
    files->written.clear();

    const int newScore = GetParam().newScore;
    graphics->nextId = 50;
    gallery->updateRecord(newScore, city.get());

    // The new picture was never written over a stored one.
    for (int n = 1; n <= 15; ++n)
        for (auto& path : files->written)
            EXPECT_NE(path, fullPath(ScreenShotManager::getSaveFileName(n))) << "slot " << n;

    games.push_back({newScore, 50});
    std::sort(games.begin(), games.end(), [](auto& a, auto& b) { return a.first > b.first; });
    games.resize(15);
    std::set<std::string> expectedFiles;
    std::map<int, int> expectedScores;
    for (int n = 1; n <= 15; ++n) {
        expectedFiles.insert("rank_" + std::to_string(n) + ".png");
        expectedScores[n] = games[n - 1].first;
        EXPECT_EQ(pictureId(ScreenShotManager::getSaveFileName(n)), games[n - 1].second) << "slot " << n;
    }
    EXPECT_EQ(rankFiles(), expectedFiles);
    EXPECT_EQ(storedScores(), expectedScores);
    ASSERT_EQ(gallery->getRecords().size(), 15u);
    ASSERT_NE(gallery->getData(15), nullptr);
    EXPECT_EQ(gallery->getData(15)->getScore(), games[14].first);

    // What a restart reads back is the same gallery.
    gallery->refreshSavedData();
    ASSERT_EQ(gallery->getRecords().size(), 15u);
    for (int rank = 1; rank <= 15; ++rank) {
        ASSERT_NE(gallery->getData(rank), nullptr) << rank;
        EXPECT_EQ(gallery->getData(rank)->getScore(), games[rank - 1].first);
    }
}

INSTANTIATE_TEST_SUITE_P(GalleryRecords, GalleryRecordsFull,
                         testing::Values(FullGalleryCase{"Best", 2000}, FullGalleryCase{"Middle", 750},
                                         FullGalleryCase{"Worst", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GalleryRecords, GameRecordTravelsWithItsPictureThroughTheRanking) {
    seed(1, 300, 1); // a picture of an older version: no record inside
    gallery->initManager();
    rules::GameRecord low{.seed = 11, .moves = {rules::Direction::Up}, .score = 50, .highestTile = 4};
    rules::GameRecord high{
        .city = rules::CityKind::City, .seed = 12, .moves = {}, .score = 500, .highestTile = 64};
    gallery->updateRecord(50, city.get(), 1, &low);
    gallery->updateRecord(500, city.get(), 2, &high);
    gallery->refreshSavedData();

    ASSERT_EQ(gallery->getCount(), 3);
    EXPECT_EQ(gallery->getGameRecord(*gallery->getData(1)), high);
    EXPECT_FALSE(gallery->getGameRecord(*gallery->getData(2)));
    EXPECT_EQ(gallery->getGameRecord(*gallery->getData(3)), low);
}

// A cleared game recorded by one run and resumed by the next keeps its one record: found by its city
// kind and seed, it takes the final score when the game ends.
TEST_F(GalleryRecords, AResumedGameUpdatesTheRecordOfItsEarlierRun) {
    rules::GameRecord cleared{.city = rules::CityKind::Farm, .seed = 21, .moves = {}, .score = 900};
    rules::GameRecord other{.city = rules::CityKind::Town, .seed = 21, .moves = {}, .score = 300};
    gallery->updateRecord(900, city.get(), 1, &cleared);
    gallery->updateRecord(300, city.get(), 2, &other);
    gallery->initManager(); // the next run

    gallery->continueRecord(7, cleared);
    cleared.score = 1500;
    gallery->updateRecord(1500, city.get(), 7, &cleared);
    gallery->refreshSavedData();
    ASSERT_EQ(gallery->getCount(), 2);
    EXPECT_EQ(gallery->getData(1)->getScore(), 1500);
    EXPECT_EQ(gallery->getGameRecord(*gallery->getData(1)), cleared);
    EXPECT_EQ(gallery->getData(2)->getScore(), 300);
}
