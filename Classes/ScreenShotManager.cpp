#include "ScreenShotManager.h"

#include "GameConstants.h"

#include "engine/core/Files.h"
#include "engine/core/Image.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/platform/JsonFile.h"
#include "engine/platform/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

// Slots read back at start-up; also the most records the gallery keeps.
constexpr int kMaxRecords = 15;
// Records the gallery screen shows.
constexpr int kShownRecords = 10;
// Highest slot whose key and file the normalisation still clears.
constexpr int kHighestSlot = 20;
constexpr const char* kRankDirectory = "rank";
// Longest side of a snapshot, in pixels.
constexpr float kMaxSnapshotSide = 2048;
// Rows of a snapshot encoded per step of its job.
constexpr int kRowsPerStep = 16;
// Rows of a snapshot read back per frame: whole steps, so that the file is the one the whole
// picture gives.
constexpr int kRowsPerBand = 8 * kRowsPerStep;
// Larger snapshot files are not read for their game record.
constexpr size_t kMaxSnapshotBytes = 16u << 20;

std::string fullPath(const std::string& name) {
    return eng::files().writablePath() + name;
}

std::string scoreKey(int n) {
    return kRankKeyPrefix + std::to_string(n);
}

// True for "rank/rank_N.png" (or "rank/rank_N_temp.png" when `staged`) with N a slot number.
bool isRankName(const std::string& name, bool staged) {
    for (int n = 1; n <= kHighestSlot + 1; ++n)
        if (name == (staged ? ScreenShotManager::getTempFileName(n) : ScreenShotManager::getSaveFileName(n)))
            return true;
    return false;
}

} // namespace

ScreenShotManager* ScreenShotManager::getInstance() {
    static ScreenShotManager instance;
    return &instance;
}

void ScreenShotManager::initManager() {
    _records.clear();
    _recordingOff = false;
    updateSavedData();
    sortSavedData();
}

void ScreenShotManager::refreshSavedData() {
    // A picture still being encoded belongs in what is read back.
    eng::platform().worker().finish();
    // After a failed re-ranking the files on disk may be half-way; the list in memory pairs every
    // picture with its score, so it is kept.
    if (_recordingOff) return;
    while (!_records.empty())
        _records.pop_back();
    updateSavedData();
    sortSavedData();
}

void ScreenShotManager::updateRecord(int score, eng::Node* node, int game, const rules::GameRecord* record) {
    if (score < 1) return;
    // One picture at a time: the name chosen below must not be the one a queued picture waits for.
    eng::platform().worker().finish();
    if (!isRecording()) {
        eng::warnf("Gallery is not recording this session; the game of score %d is not kept.", score);
        return;
    }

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

    // The picture is drawn now, as the city stands, and read back in the next frame, once the GPU has
    // drawn it. Its encoding, its file and the re-ranking's file moves run off the frame thread; the
    // list in memory changes once they are done.
    eng::Graphics::Capture capture;
    if (node && !name.empty()) capture = eng::platform().graphics().captureNode(*node, snapshotScale(*node));
    if (!capture) {
        eng::warnf("Could not save new snapshot!");
        cleanSnapshotCache();
        return;
    }
    eng::PngTexts texts;
    if (record) texts.emplace_back(kGameRecordKeyword, rules::toJson(*record).dump());

    // A game recorded before (cleared, then continued) keeps its one record, now with its final
    // picture and score. Its old picture is overwritten when the ranking moves another into its slot.
    auto added = RankData::create();
    added->setScore(score);
    added->setSnapShotPath(name);
    std::vector<std::shared_ptr<RankData>> records = _records;
    std::shared_ptr<RankData> previous = game != 0 && game == _lastGame ? _lastRecord.lock() : nullptr;
    auto held = previous ? std::find(records.begin(), records.end(), previous) : records.end();
    if (held != records.end())
        *held = added;
    else
        records.push_back(added);
    auto ranking = std::make_shared<const Ranking>(planRanking(std::move(records)));
    // Empty while the picture could not be written: then nothing was moved.
    auto outcome = std::make_shared<std::optional<RankingOutcome>>();
    // Read back a band a frame, each band encoded before the next is read, so that the picture is
    // never held whole beside its target; encoded a few rows per step, so that a frame without a
    // thread for it only does a part.
    auto png = std::make_shared<std::optional<eng::PngEncoder>>();
    eng::platform().worker().postNextFrame(
        [capture = std::move(capture), png, given = 0]() mutable {
            auto band = capture.read(kRowsPerBand);
            if (band && !*png) png->emplace(capture.width, capture.height, band->raw);
            const int rows = band ? band->image.height : 0;
            if (!band || !(*png)->append(std::move(band->image))) {
                png->reset(); // nothing is written
                return true;
            }
            given += rows;
            return given >= capture.height;
        },
        [this, png, path = fullPath(name), texts = std::move(texts), ranking, outcome,
         written = false]() mutable {
            if (!*png) return true;
            if ((*png)->hungry()) return true; // the next band, read in a later frame
            if (!(*png)->step(kRowsPerStep)) return false;
            // The picture's file, then in a step of its own the re-ranking.
            if (!written) {
                written = true;
                return !eng::writePng((*png)->take(), path, texts);
            }
            *outcome = writeRanking(*ranking);
            return true;
        },
        [this, ranking, outcome, added, game] {
            if (*outcome) {
                _lastGame = game;
                _lastRecord = added;
                applyRanking(*ranking, **outcome);
            } else {
                eng::warnf("Could not save new snapshot!");
            }
            cleanSnapshotCache();
        });
}

// The snapshot has the frame's pixels per design unit, as the player saw the city, within a size
// that every GPU renders and the picture loader accepts.
float ScreenShotManager::snapshotScale(const eng::Node& node) {
    float scale = std::max(1.0f, eng::stage().scale());
    eng::Size size = node.contentSize();
    float side = std::max(size.width, size.height);
    if (side > 0) scale = std::min(scale, kMaxSnapshotSide / side);
    return scale;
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

std::optional<rules::GameRecord> ScreenShotManager::getGameRecord(const RankData& record) const {
    auto png = eng::files().readFile(fullPath(record.getSnapShotPath()), kMaxSnapshotBytes);
    auto text = png ? eng::findPngText(*png, kGameRecordKeyword) : std::nullopt;
    if (!text) return std::nullopt;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    std::string error;
    auto game = rules::recordFromJson(json, error);
    if (!game)
        eng::warnf("Gallery game record of %s unreadable : %s", record.getSnapShotPath().c_str(),
                   error.c_str());
    return game;
}

void ScreenShotManager::continueRecord(int game, const rules::GameRecord& record) {
    for (const auto& kept : _records) {
        auto of = getGameRecord(*kept);
        if (!of || of->city != record.city || of->seed != record.seed) continue;
        _lastGame = game;
        _lastRecord = kept;
        return;
    }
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

bool ScreenShotManager::isRecording() const {
    return !_recordingOff && !eng::files().readOnly();
}

void ScreenShotManager::stopRecording(const std::string& why) {
    eng::warnf("%s; ranking kept in memory only, no more games are recorded this session.", why.c_str());
    _recordingOff = true;
}

void ScreenShotManager::updateSavedData() {
    if (isRecording()) {
        recoverInterruptedRanking();
        keepUnscoredPictures();
    }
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

// A re-ranking moves every picture twice and rewrites the score keys. Its plan is written to a journal
// first, and again when all pictures are staged, so that a start after a crash at any step finishes
// the moves instead of losing the records whose pictures were left under staged names.
void ScreenShotManager::sortSavedData() {
    Ranking ranking = planRanking(_records);
    applyRanking(ranking, writeRanking(ranking));
}

ScreenShotManager::Ranking
ScreenShotManager::planRanking(std::vector<std::shared_ptr<RankData>> records) const {
    Ranking r;
    r.recording = isRecording();
    // Staged names follow the records' places before sorting; slots follow the sorted order.
    r.order = std::move(records);
    std::vector<std::shared_ptr<RankData>> before = r.order;
    std::stable_sort(r.order.begin(), r.order.end(), sortByScore);
    for (size_t i = 0; i < before.size(); ++i) {
        size_t place =
            static_cast<size_t>(std::find(r.order.begin(), r.order.end(), before[i]) - r.order.begin());
        int slot = place < static_cast<size_t>(kMaxRecords) ? static_cast<int>(place) + 1 : 0;
        r.moves.push_back({before[i]->getSnapShotPath(), getTempFileName(static_cast<int>(i) + 1), slot,
                           before[i]->getScore()});
        r.inPlace = r.inPlace && slot != 0 && r.moves.back().from == getSaveFileName(slot);
    }
    // Past the gallery's capacity the lowest scores drop out; their pictures go with the journal.
    if (r.order.size() > static_cast<size_t>(kMaxRecords)) r.order.resize(kMaxRecords);
    for (const auto& record : r.order) {
        r.scores.push_back(record->getScore());
        r.staged.push_back(getTempFileName(
            static_cast<int>(std::find(before.begin(), before.end(), record) - before.begin()) + 1));
    }
    return r;
}

// Only files and settings: on the worker it runs beside the frame thread.
ScreenShotManager::RankingOutcome ScreenShotManager::writeRanking(const Ranking& r) const {
    RankingOutcome out;
    // Nothing on disk may change (saving is off, or a step failed before): the list stays in memory.
    if (!r.recording) return out;
    const int kept = static_cast<int>(r.scores.size());
    const auto& moves = r.moves;

    if (r.inPlace) {
        // Every picture already lies in its slot: only keys may be missing, and they are written at once.
        eng::SettingsStore::Changes keys;
        for (int n = 1; n <= kept; ++n) {
            int score = r.scores[static_cast<size_t>(n - 1)];
            if (getSavedScore(n) != score) keys.emplace_back(scoreKey(n), score);
        }
        if (!clearTail(kept, std::move(keys))) out.stop = "Could not write the gallery's scores";
        return out;
    }

    // A picture whose current name is another one's staged name could be overwritten: leave the files.
    for (const auto& a : moves)
        for (const auto& b : moves)
            if (&a != &b && (a.from == b.staged || a.from == b.from || a.staged == b.staged)) {
                out.stop = "Gallery files clash (" + a.from + ")";
                return out;
            }
    // Anything under a staged name now is a leftover; the journal must not mistake it for a picture.
    for (const auto& m : moves)
        if (m.from != m.staged && isExistThumbFile(m.staged) && !removeThumbFile(m.staged)) {
            out.stop = "Could not clear the gallery's staging names";
            return out;
        }
    if (!writeJournal("stage", moves)) {
        out.stop = "Could not write the gallery journal";
        return out;
    }

    size_t staged = 0;
    for (; staged < moves.size(); ++staged) {
        const RankMove& m = moves[staged];
        if (m.from == m.staged) continue;
        if (!renameThumbFile(m.from, m.staged)) break;
        eng::logf("success rename temp thumb file : %s -> %s", m.from.c_str(), m.staged.c_str());
    }
    if (staged < moves.size() || !writeJournal("commit", moves)) {
        // Without every picture staged, moving any into a slot could overwrite one still waiting there.
        out.stop = "Could not stage the gallery pictures";
        unstageMoves(moves, staged);
        return out;
    }

    bool committed = commitMoves(moves);
    // The journal stays for the next start to finish; a new ranking now would write over it.
    if (!committed) out.stop = "Could not finish moving the gallery pictures";
    for (int n = 1; n <= kept; ++n) {
        std::string slotName = getSaveFileName(n);
        out.paths.push_back(committed || isExistThumbFile(slotName) ? slotName
                                                                    : r.staged[static_cast<size_t>(n - 1)]);
    }
    return out;
}

void ScreenShotManager::applyRanking(const Ranking& r, const RankingOutcome& outcome) {
    _records = r.order;
    for (size_t i = 0; i < _records.size(); ++i) {
        _records[i]->setRank(static_cast<int>(i) + 1);
        if (i < outcome.paths.size()) _records[i]->setSnapShotPath(outcome.paths[i]);
    }
    if (!outcome.stop.empty()) stopRecording(outcome.stop);
}

bool ScreenShotManager::writeJournal(const char* phase, const std::vector<RankMove>& moves) const {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& m : moves)
        entries.push_back({{"from", m.from}, {"staged", m.staged}, {"slot", m.slot}, {"score", m.score}});
    nlohmann::json journal = {{"phase", phase}, {"moves", entries}};
    return eng::files().writeFileAtomic(fullPath(kJournalName), journal.dump() + "\n");
}

bool ScreenShotManager::commitMoves(const std::vector<RankMove>& moves) const {
    bool ok = true;
    std::vector<const RankMove*> kept;
    eng::SettingsStore::Changes keys;
    for (const auto& m : moves)
        if (m.slot > 0) kept.push_back(&m);
    std::sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
    for (const RankMove* m : kept) {
        std::string to = getSaveFileName(m->slot);
        // A staged picture still there has not reached its slot; once gone, it has.
        if (isExistThumbFile(m->staged)) {
            if (!renameThumbFile(m->staged, to)) {
                ok = false;
                continue;
            }
            eng::logf("success rename thumb file : %s -> %s", m->staged.c_str(), to.c_str());
        } else if (!isExistThumbFile(to)) {
            eng::warnf("Gallery picture of slot %d is missing.", m->slot);
            continue;
        }
        if (getSavedScore(m->slot) != m->score) keys.emplace_back(scoreKey(m->slot), m->score);
    }
    for (const auto& m : moves) {
        if (m.slot > 0) continue;
        if (isExistThumbFile(m.staged)) {
            eng::logf("drop rank data : score(%d), snapshot(%s).", m.score, m.staged.c_str());
            removeThumbFile(m.staged);
        }
    }
    // Keys that could not be written would pair pictures with other games' scores: then the journal
    // stays, so that the next start writes them again.
    ok = clearTail(static_cast<int>(kept.size()), std::move(keys)) && ok;
    if (!ok) return false;
    // The moves must be on the disk before the journal that would redo them is gone.
    eng::files().syncDirectory(fullPath(kRankDirectory));
    return removeThumbFile(kJournalName);
}

void ScreenShotManager::unstageMoves(const std::vector<RankMove>& moves, size_t count) const {
    bool ok = true;
    for (size_t i = 0; i < count && i < moves.size(); ++i)
        if (moves[i].from != moves[i].staged) ok = renameThumbFile(moves[i].staged, moves[i].from) && ok;
    // If a picture could not go back, the journal lets the next start finish the ranking instead.
    if (ok) removeThumbFile(kJournalName);
}

bool ScreenShotManager::clearTail(int kept, eng::SettingsStore::Changes keys) const {
    for (int n = kHighestSlot; n > kept; --n)
        if (eng::platform().settings().contains(scoreKey(n))) keys.emplace_back(scoreKey(n), std::nullopt);
    bool ok = eng::platform().settings().apply(keys);
    for (int n = kHighestSlot; n > kept; --n)
        if (isExistThumbFile(getSaveFileName(n))) ok = removeThumbFile(getSaveFileName(n)) && ok;
    return ok;
}

// A score that was stored but cannot be read (a damaged settings file, a value of the wrong kind or
// range) leaves the picture as the player's only trace of that game: it goes beside its slot, where
// no re-ranking moves or deletes it, and its key goes.
void ScreenShotManager::keepUnscoredPictures() const {
    eng::SettingsStore& settings = eng::platform().settings();
    for (int n = 1; n <= kHighestSlot; ++n) {
        std::string key = scoreKey(n), name = getSaveFileName(n);
        bool unreadable = settings.lost(key) || (settings.contains(key) && getSavedScore(n) <= 0);
        if (!unreadable || !isExistThumbFile(name)) continue;
        if (renameThumbFile(name, name + ".kept")) {
            eng::warnf("Score of gallery slot %d unreadable; snapshot kept as %s.kept", n, name.c_str());
            if (settings.contains(key)) settings.remove(key);
        }
    }
}

void ScreenShotManager::recoverInterruptedRanking() {
    if (!isExistThumbFile(kJournalName)) {
        // Without a journal no record waits under a staged name: these are pictures of games whose
        // recording was cut short before it began.
        for (int n = 1; n <= kHighestSlot + 1; ++n)
            if (isExistThumbFile(getTempFileName(n))) removeThumbFile(getTempFileName(n));
        return;
    }
    // An object holding a list of objects; anything deeper is not a journal of ours.
    eng::JsonFile file = eng::readJsonFile(fullPath(kJournalName), 1u << 16, 3);
    if (file.state == eng::JsonFile::State::Unreadable) {
        // Without it nobody knows which staged picture belongs to which slot: touch nothing.
        stopRecording("Cannot read the gallery journal (" + file.reason + ")");
        return;
    }
    const nlohmann::json& journal = file.value;
    std::vector<RankMove> moves;
    std::string phase;
    bool valid = journal.is_object() && journal.contains("moves") && journal["moves"].is_array() &&
                 journal.value("phase", nlohmann::json()).is_string();
    if (valid) phase = journal["phase"].get<std::string>();
    valid = valid && (phase == "stage" || phase == "commit");
    std::set<std::string> names;
    std::set<int> slots;
    for (const auto& e : valid ? journal["moves"] : nlohmann::json::array()) {
        RankMove m;
        if (!e.is_object() || !e.value("from", nlohmann::json()).is_string() ||
            !e.value("staged", nlohmann::json()).is_string() ||
            !e.value("slot", nlohmann::json()).is_number_integer() ||
            !e.value("score", nlohmann::json()).is_number_integer()) {
            valid = false;
            break;
        }
        m.from = e["from"].get<std::string>();
        m.staged = e["staged"].get<std::string>();
        int64_t slot = e["slot"].get<int64_t>(), score = e["score"].get<int64_t>();
        // Only names of the gallery's own pattern are ever moved, whatever the journal says.
        bool namesOk = isRankName(m.staged, true) && (isRankName(m.from, false) || m.from == m.staged);
        bool fresh = names.insert(m.staged).second && (m.from == m.staged || names.insert(m.from).second);
        if (!namesOk || !fresh || slot < 0 || slot > kMaxRecords || score < 1 || score > INT32_MAX ||
            (slot > 0 && !slots.insert(static_cast<int>(slot)).second)) {
            valid = false;
            break;
        }
        m.slot = static_cast<int>(slot);
        m.score = static_cast<int>(score);
        moves.push_back(std::move(m));
    }
    if (!valid || moves.size() > static_cast<size_t>(kHighestSlot) ||
        (!slots.empty() && *slots.rbegin() != static_cast<int>(slots.size()))) {
        eng::warnf("Gallery journal is damaged; ignoring it.");
        removeThumbFile(kJournalName);
        return;
    }

    eng::warnf("Finishing an interrupted gallery ranking (%s).", phase.c_str());
    bool ok = true;
    if (phase == "stage") {
        // While staging, a picture still under its old name has not moved yet.
        for (const auto& m : moves)
            ok = ok && (m.from == m.staged || !isExistThumbFile(m.from) || renameThumbFile(m.from, m.staged));
        ok = ok && writeJournal("commit", moves);
    }
    if (!ok || !commitMoves(moves)) stopRecording("Could not finish an interrupted gallery ranking");
}

bool ScreenShotManager::isExistThumbFile(const std::string& name) const {
    return eng::files().fileExists(fullPath(name));
}

bool ScreenShotManager::renameThumbFile(const std::string& from, const std::string& to) const {
    return eng::files().renameFile(fullPath(from), fullPath(to));
}

bool ScreenShotManager::removeThumbFile(const std::string& name) const {
    return eng::files().removeFile(fullPath(name));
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
