// Fills the state report that a script's `dump` writes with the game's state: game state, scores,
// board, city, screens and every button a script can press.
#pragma once

class MainScene;

class GameReport {
public:
    // Registers the report hook for this scene (replacing an earlier one).
    static void install(MainScene* scene);
};
