#include "SavedGameManager.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace {

// The stored form nests a few levels; anything deeper is not ours and is never built.
constexpr int kMaxDepth = 8;

} // namespace

SavedGameManager* SavedGameManager::getInstance() {
    static SavedGameManager instance;
    return &instance;
}

std::string SavedGameManager::getFilePath() const {
    return eng::files().writablePath() + kFileName;
}

void SavedGameManager::initManager() {
    _found.reset();
    _saving = true;
    _saves = 0;
    _unwritten = 0;
    const std::string path = getFilePath();
    eng::Files& files = eng::files();
    eng::ReadFailure failure;
    auto text = files.readFile(path, kMaxFileSize, &failure);
    _onDisk = text.has_value();
    if (!text) {
        if (failure.missing) return; // nothing saved: the menu
        // Something is there that we cannot read; it may be a game worth keeping.
        _saving = false;
        eng::warnf(
            "Saved game %s could not be read (%s); it is left as it is and games are not kept this time",
            path.c_str(), failure.reason.c_str());
        return;
    }
    auto value = nlohmann::json::parse(
        *text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= kMaxDepth; },
        false);
    std::string error = "not JSON";
    if (!value.is_discarded()) {
        _found = SavedGame::fromJson(value, error);
        if (_found) return;
    }
    std::string aside = path + ".corrupt";
    files.removeFile(aside);
    bool kept = files.renameFile(path, aside);
    _onDisk = !kept;
    eng::warnf("Saved game %s not resumed (%s); %s", path.c_str(), error.c_str(),
               kept ? ("kept as " + aside).c_str() : "could not move it aside");
    // A file we could not move would be overwritten by the next game.
    _saving = kept;
}

std::optional<SavedGame> SavedGameManager::takeSavedGame() {
    auto game = std::move(_found);
    _found.reset();
    return game;
}

bool SavedGameManager::isSaving() const {
    // A data folder the game may not change (another owner, settings it could not read) keeps its files.
    return _saving && !eng::files().readOnly();
}

void SavedGameManager::saveGame(const SavedGame& game) {
    if (!isSaving()) return;
    ++_saves;
    // At most one save in the making, and the frame never waits for the disk: a game made meanwhile
    // is written after it, and a newer one replaces it. A crash costs the newest alone.
    if (_unwritten > 0)
        _next = game.toJson().dump();
    else
        write(game.toJson().dump());
}

void SavedGameManager::write(std::string text) {
    ++_unwritten;
    auto ok = std::make_shared<bool>(false);
    eng::platform().worker().post([path = getFilePath(), text = std::move(text),
                                   ok] { *ok = eng::files().writeFileAtomic(path, text); },
                                  [this, ok] {
                                      --_unwritten;
                                      if (*ok)
                                          _onDisk = true;
                                      else
                                          eng::log(eng::LogLevel::Error, "Could not write the saved game %s",
                                                   getFilePath().c_str());
                                      if (_next) {
                                          std::string next = std::move(*_next);
                                          _next.reset();
                                          write(std::move(next));
                                      }
                                  });
}

void SavedGameManager::removeSavedGame() {
    _found.reset();
    _next.reset();
    if (!isSaving()) return;
    // After the work queued before it (a finished game's gallery picture and score), so that a crash
    // in between leaves the game to resume rather than lost; a save made meanwhile keeps the file.
    eng::platform().worker().post([] {},
                                  [this, saves = _saves] {
                                      if (saves != _saves || !_onDisk) return;
                                      if (eng::files().removeFile(getFilePath()))
                                          _onDisk = false;
                                      else
                                          eng::log(eng::LogLevel::Error, "Could not remove the saved game %s",
                                                   getFilePath().c_str());
                                  });
}

void SavedGameManager::waitForSave() {
    if (_unwritten > 0) eng::platform().worker().finish();
}
