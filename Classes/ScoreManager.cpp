#include "ScoreManager.h"

#include "GameConstants.h"
#include "ScreenShotManager.h"

#include "engine/platform/Platform.h"

#include <algorithm>

ScoreManager* ScoreManager::getInstance() {
    static ScoreManager instance;
    return &instance;
}

void ScoreManager::increaseScore(int delta) {
    int s = std::max(0, _curScore + delta);
    if (getBestScore() < s) setBestScore(s);
    _curScore = s;
}

void ScoreManager::resetScore() {
    _curScore = 0;
    _highScore = false;
}

void ScoreManager::restoreScore(int score, bool highScore) {
    _curScore = std::max(0, score);
    _highScore = highScore;
    // A best kept elsewhere may have been lost meanwhile; this game reached its score.
    if (getBestScore() < _curScore) setBestScore(_curScore);
}

int ScoreManager::getBestScore() {
    int stored = std::max(eng::platform().settings().getInt(kBestScoreKey, 0), _bestSet);
    // A best score reached in a game left before its end is never recorded in the gallery, so the
    // gallery's best record alone could hide it: take the larger of the two.
    if (RankData* best = ScreenShotManager::getInstance()->getData(1))
        return std::max(stored, best->getScore());
    return stored;
}

void ScoreManager::setBestScore(int score) {
    _highScore = true;
    _bestSet = score;
    // A best that passes on every move would sync the settings file in every move's frame: the worker
    // writes it, and one written meanwhile waits for it, the newest replacing any other.
    _bestUnwritten = true;
    if (!_bestWriting) writeBestScore();
}

void ScoreManager::writeBestScore() {
    _bestUnwritten = false;
    _bestWriting = true;
    eng::platform().worker().post(
        [score = _bestSet] { eng::platform().settings().setInt(kBestScoreKey, score); },
        [this] {
            _bestWriting = false;
            if (_bestUnwritten) writeBestScore();
        });
}
