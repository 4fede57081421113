// The gallery: finished games as snapshot pictures of their city with their scores, ranked by score.
#pragma once

#include "RankData.h"

#include "engine/platform/SettingsStore.h"
#include "rules/GameRecord.h"

#include <memory>
#include <optional>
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
    // Records a finished game: renders the node to a snapshot now; the picture's file and the
    // re-ranking of the gallery follow on the platform's worker, and the records change when they
    // are done. `game` names the game (0: none); a later call for the same game replaces
    // its record instead of adding another. The game's record, when given, is kept inside the
    // snapshot file, so it follows the picture through every re-ranking.
    void updateRecord(int score, eng::Node* node, int game = 0, const rules::GameRecord* record = nullptr);
    // The game record kept in a record's snapshot; nullopt for pictures of older versions.
    std::optional<rules::GameRecord> getGameRecord(const RankData& record) const;
    // A game an earlier run recorded and this one resumed (cleared and continued, or stopped in the
    // moment after its recording): its record, found by city kind and seed, is the one `game` updates.
    void continueRecord(int game, const rules::GameRecord& record);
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
    bool removeThumbFile(const std::string& name) const;
    void saveScore(int n, int score) const;
    int getSavedScore(int n) const;
    void removeScoreData(int n) const;
    static std::string getSaveFileName(int n);
    static std::string getTempFileName(int n);
    static bool sortByScore(const std::shared_ptr<RankData>& a, const std::shared_ptr<RankData>& b);

    // False once saving is off or a re-ranking step failed: until the next start, nothing on disk
    // changes and no game is recorded, so no picture can be saved over one a record still owns.
    bool isRecording() const;

    // All records, for tests and the state report.
    const std::vector<std::shared_ptr<RankData>>& getRecords() const { return _records; }

    // Keyword of the snapshot's text chunk that holds the game record.
    static constexpr const char* kGameRecordKeyword = "slidetown-game";
    // Name of the re-ranking journal under the writable directory.
    static constexpr const char* kJournalName = "rank/rerank.json";

private:
    // One picture's way through a re-ranking: where it lies, the staged name it waits under, the slot
    // it ends in (0: it drops out) and its score.
    struct RankMove {
        std::string from;
        std::string staged;
        int slot = 0;
        int score = 0;
    };

    // A re-ranking as the frame thread plans it: the records in their new order and the moves of
    // their pictures, in plain values, so that its file work can run on the worker.
    struct Ranking {
        std::vector<std::shared_ptr<RankData>> order; // best first, at most the gallery's capacity
        std::vector<RankMove> moves;
        std::vector<int> scores;         // per kept slot
        std::vector<std::string> staged; // per kept slot: the name its picture waits under
        bool inPlace = true;
        bool recording = true;
    };
    // What the file work left: why recording stops (empty: it goes on), and, once the pictures were
    // moved, where each kept slot's picture lies.
    struct RankingOutcome {
        std::string stop;
        std::vector<std::string> paths;
    };

    static float snapshotScale(const eng::Node& node);
    Ranking planRanking(std::vector<std::shared_ptr<RankData>> records) const;
    // Touches files and settings only, never the list in memory.
    RankingOutcome writeRanking(const Ranking& ranking) const;
    void applyRanking(const Ranking& ranking, const RankingOutcome& outcome);
    void stopRecording(const std::string& why);
    // True when a record other than `except` has that snapshot path.
    bool isHeldByRecord(const std::string& name, const RankData* except) const;
    // Finishes a re-ranking that a crash interrupted, from its journal.
    void recoverInterruptedRanking();
    bool writeJournal(const char* phase, const std::vector<RankMove>& moves) const;
    // Moves staged pictures into their slots, writes their keys, deletes the dropped ones and the tail;
    // true when every step succeeded and the journal is gone.
    bool commitMoves(const std::vector<RankMove>& moves) const;
    // Puts staged pictures back where they came from after a failed staging.
    void unstageMoves(const std::vector<RankMove>& moves, size_t count) const;
    // Writes `keys` together with the removal of the keys of the slots above `kept`, then removes
    // those slots' pictures; false when a step failed.
    bool clearTail(int kept, eng::SettingsStore::Changes keys = {}) const;
    void keepUnscoredPictures() const;

    std::vector<std::shared_ptr<RankData>> _records;
    // The game recorded last and its record, which that game's next recording replaces.
    int _lastGame = 0;
    std::weak_ptr<RankData> _lastRecord;
    bool _recordingOff = false;
};
