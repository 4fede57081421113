// The gallery: finished games as snapshot pictures of their city with their scores, ranked by score.
#pragma once

#include "RankData.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {
class Node;
}

class ScreenShotManager {
public:
    static ScreenShotManager* getInstance();

    void initManager();
    void refreshSavedData();
    // Records a finished game: renders the node to a snapshot and re-ranks the gallery.
    void updateRecord(int score, eng::Node* node);
    // Number of records, at most 10.
    int getCount() const;
    // The record of that rank, or null.
    RankData* getData(int rank) const;
    void cleanSnapshotCache();
    void removeRankData(int n);

    void updateSavedData();
    void sortSavedData();
    bool isExistThumbFile(const std::string& name) const;
    bool renameThumbFile(const std::string& from, const std::string& to) const;
    void removeThumbFile(const std::string& name) const;
    void saveScore(int n, int score) const;
    int getSavedScore(int n) const;
    void removeScoreData(int n) const;
    static std::string getSaveFileName(int n);
    static std::string getTempFileName(int n);
    static bool sortByScore(const std::shared_ptr<RankData>& a, const std::shared_ptr<RankData>& b);

    // All records, for tests and the state report.
    const std::vector<std::shared_ptr<RankData>>& getRecords() const { return _records; }

private:
    // True when a record other than `except` has that snapshot path.
    bool isHeldByRecord(const std::string& name, const RankData* except) const;

    std::vector<std::shared_ptr<RankData>> _records;
};
