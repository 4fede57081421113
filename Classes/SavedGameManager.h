// The game in progress on disk: "savedgame.json" in the writable directory, read once at start and
// rewritten after every change to the game (by the platform's worker, off the frame thread where there
// is one), removed when the game is left or its result recorded. A file that is there but cannot be read is
// left as it is and nothing is saved over it; a damaged one, one from a newer version or of another game is
// kept aside as "savedgame.json.corrupt". Either way the menu starts and one line says why.
#pragma once

#include "SavedGame.h"

#include <optional>
#include <string>

class SavedGameManager {
public:
    static constexpr const char* kFileName = "savedgame.json";
    static constexpr size_t kMaxFileSize = 1u << 20;

    static SavedGameManager* getInstance();

    // Looks for a game to resume in the writable directory.
    void initManager();
    // The game found at start; handed out once.
    std::optional<SavedGame> takeSavedGame();
    bool hasSavedGame() const { return _found.has_value(); }

    // Keeps the game in progress, replacing what was kept before.
    void saveGame(const SavedGame& game);
    // Nothing is to be resumed any more.
    void removeSavedGame();
    // Returns once the last save is on disk. A move begins only then, so that a crash during the move
    // costs that move alone, even on a disk slower than a move.
    void waitForSave();
    // Whether a save is still on its way to the disk (waitForSave would wait).
    bool isWriting() const { return _unwritten > 0 || _next.has_value(); }
    // Whether games are kept at all this run (not while an unreadable file is in the way).
    bool isSaving() const;
    // Saves made since start (one made while the one before is written replaces any other waiting).
    int getSaveCount() const { return _saves; }

    std::string getFilePath() const;

private:
    std::optional<SavedGame> _found;
    bool _saving = true;
    bool _onDisk = false;
    int _saves = 0;
    int _unwritten = 0; // saves handed to the worker and not yet written
    // The newest game, made while the one before was being written: it follows that one.
    std::optional<std::string> _next;

    void write(std::string text);
};
