#include "ScreenShotManager.h"

#include "GameConstants.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/platform/Platform.h"

#include <algorithm>

namespace {

// Slots read back at start-up; also the most records the gallery keeps.
constexpr int kMaxRecords = 15;
// Records the gallery screen shows.
constexpr int kShownRecords = 10;
// Highest slot whose key and file the normalisation still clears.
constexpr int kHighestSlot = 20;
constexpr const char* kRankDirectory = "rank";

std::string fullPath(const std::string& name) {
    return eng::files().writablePath() + name;
}

std::string scoreKey(int n) {
    return kRankKeyPrefix + std::to_string(n);
}

} // namespace

ScreenShotManager* ScreenShotManager::getInstance() {
    static ScreenShotManager instance;
    return &instance;
}

void ScreenShotManager::initManager() {
    _records.clear();
    updateSavedData();
    sortSavedData();
}

void ScreenShotManager::refreshSavedData() {
    while (!_records.empty())
        _records.pop_back();
    updateSavedData();
    sortSavedData();
}

void ScreenShotManager::updateRecord(int score, eng::Node* node) {
    if (score < 1) return;

    std::string dir = fullPath(kRankDirectory);
    if (!eng::files().directoryExists(dir)) {
        eng::logf("Could not found 'rank' directory. try create 'rank' directory.");
        eng::files().createDirectory(dir);
    }

    // With a full gallery, slot 15 still holds the fifteenth record's picture, and which record drops
    // out is only known after ranking: stage the new picture under a name no record holds instead.
    std::string name;
    for (const std::string& candidate :
         {getSaveFileName(kMaxRecords), getTempFileName(static_cast<int>(_records.size()) + 1)}) {
        if (!isHeldByRecord(candidate, nullptr)) {
            name = candidate;
            break;
        }
    }

    bool saved =
        node && !name.empty() && eng::platform().graphics().saveNodeAsPng(*node, fullPath(name), 1.0f);
    if (saved) {
        auto record = RankData::create();
        record->setRank(static_cast<int>(_records.size()) + 1);
        record->setScore(score);
        record->setSnapShotPath(name);
        _records.push_back(record);
        sortSavedData();
    } else {
        eng::logf("Could not save new snapshot!");
    }
    cleanSnapshotCache();
}

int ScreenShotManager::getCount() const {
    return std::min(static_cast<int>(_records.size()), kShownRecords);
}

RankData* ScreenShotManager::getData(int rank) const {
    if (rank < 1 || rank > static_cast<int>(_records.size())) return nullptr;
    for (const auto& record : _records)
        if (record->getRank() == rank) return record.get();
    return nullptr;
}

void ScreenShotManager::cleanSnapshotCache() {
    for (const auto& record : _records)
        eng::textureCache().remove(fullPath(record->getSnapShotPath()));
}

void ScreenShotManager::removeRankData(int n) {
    removeScoreData(n);
    std::string name = getSaveFileName(n);
    if (isExistThumbFile(name)) removeThumbFile(name);
}

void ScreenShotManager::updateSavedData() {
    for (int n = 1; n <= kMaxRecords; ++n) {
        std::string name = getSaveFileName(n);
        int score = getSavedScore(n);
        if (!isExistThumbFile(name) || score <= 0) continue;
        eng::logf("found rank data %02d : score(%d), snapshot(%s).", n, score, name.c_str());
        auto record = RankData::create();
        record->setRank(static_cast<int>(_records.size()) + 1);
        record->setScore(score);
        record->setSnapShotPath(name);
        _records.push_back(record);
    }
}

void ScreenShotManager::sortSavedData() {
    // Stage every picture under the name of its rank, so the renumbering below never moves a picture
    // onto one that has not moved yet.
    for (const auto& record : _records) {
        std::string from = record->getSnapShotPath();
        std::string to = getTempFileName(record->getRank());
        if (from == to) continue;
        // A record left behind by an earlier failed rename may hold that name: never write over it.
        if (isHeldByRecord(to, record.get())) continue;
        if (renameThumbFile(from, to)) {
            eng::logf("success rename temp thumb file : %s -> %s", from.c_str(), to.c_str());
            record->setSnapShotPath(to);
        }
    }

    std::sort(_records.begin(), _records.end(), sortByScore);

    // Past the gallery's capacity the lowest scores drop out; only now is it known which.
    while (static_cast<int>(_records.size()) > kMaxRecords) {
        std::shared_ptr<RankData> dropped = _records.back();
        _records.pop_back();
        std::string name = dropped->getSnapShotPath();
        eng::logf("drop rank data : score(%d), snapshot(%s).", dropped->getScore(), name.c_str());
        if (!isHeldByRecord(name, nullptr) && isExistThumbFile(name)) removeThumbFile(name);
    }

    int counter = 1;
    for (const auto& record : _records) {
        std::string from = getTempFileName(record->getRank());
        // Only the record's own staged picture moves; when its staging failed the name may belong to
        // another record's picture.
        if (record->getSnapShotPath() != from || !isExistThumbFile(from)) continue;
        std::string to = getSaveFileName(counter);
        if (!isHeldByRecord(to, record.get()) && renameThumbFile(from, to)) {
            eng::logf("success rename thumb file : %s -> %s", from.c_str(), to.c_str());
            saveScore(counter, record->getScore());
            record->setRank(counter);
            record->setSnapShotPath(to);
        }
        ++counter;
    }

    for (int n = kHighestSlot; n > static_cast<int>(_records.size()); --n) {
        // A record whose renames failed may still sit in a high slot: keep its key and picture so
        // the next start reads it back.
        if (isHeldByRecord(getSaveFileName(n), nullptr)) continue;
        removeRankData(n);
    }
}

bool ScreenShotManager::isExistThumbFile(const std::string& name) const {
    return eng::files().fileExists(fullPath(name));
}

bool ScreenShotManager::renameThumbFile(const std::string& from, const std::string& to) const {
    return eng::files().renameFile(fullPath(from), fullPath(to));
}

void ScreenShotManager::removeThumbFile(const std::string& name) const {
    eng::files().removeFile(fullPath(name));
}

void ScreenShotManager::saveScore(int n, int score) const {
    eng::platform().settings().setInt(scoreKey(n), score);
}

int ScreenShotManager::getSavedScore(int n) const {
    return eng::platform().settings().getInt(scoreKey(n), 0);
}

void ScreenShotManager::removeScoreData(int n) const {
    eng::platform().settings().remove(scoreKey(n));
}

std::string ScreenShotManager::getSaveFileName(int n) {
    return kRankFilePrefix + std::to_string(n) + ".png";
}

std::string ScreenShotManager::getTempFileName(int n) {
    return kRankFilePrefix + std::to_string(n) + "_temp.png";
}

bool ScreenShotManager::sortByScore(const std::shared_ptr<RankData>& a, const std::shared_ptr<RankData>& b) {
    return a->getScore() > b->getScore();
}

bool ScreenShotManager::isHeldByRecord(const std::string& name, const RankData* except) const {
    for (const auto& record : _records)
        if (record.get() != except && record->getSnapShotPath() == name) return true;
    return false;
}
