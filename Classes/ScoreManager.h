// The score of the game in progress and the best score ever reached.
#pragma once

class ScoreManager {
public:
    static ScoreManager* getInstance();

    int getCurScore() const { return _curScore; }
    // Adds to the score (never below 0) and raises the best score when it is passed.
    void increaseScore(int delta);
    // A new game: score 0, high-score flag cleared.
    void resetScore();
    // A saved game's score and whether it had set the best score.
    void restoreScore(int score, bool highScore);
    // The larger of the stored best score and the gallery's best record, so it never goes down.
    int getBestScore();
    // Kept at once, and written to the settings by the worker.
    void setBestScore(int score);
    bool isHighScore() const { return _highScore; }

private:
    void writeBestScore();

    bool _highScore = false;
    int _curScore = 0;
    int _bestSet = 0; // the best set here, which the settings may not hold yet
    bool _bestWriting = false, _bestUnwritten = false;
};
