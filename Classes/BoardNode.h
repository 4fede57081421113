// The 4 × 4 board: the puzzle's rules, its isometric drawing, the city standing on it and the
// buttons of the menu and of a game.
#pragma once

#include "SavedGame.h"
#include "TileFieldNode.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "rules/Game.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class CityNode;
class BlockButton;
class StartButton;
class BoardScoreNode;
class ButtonBase;

class BoardNode : public eng::Node {
public:
    static std::unique_ptr<BoardNode> create() { return std::make_unique<BoardNode>(); }

    // Builds the board once; the content size (a square) must be set before.
    void initialize();

    // --- rules and flows ---
    void startMenu();
    void startGame();
    void swipeLeft();
    void swipeRight();
    void swipeUp();
    void swipeDown();
    void processSwipe();
    void processSwipeDone(TileFieldNode* tile, bool isLast);
    bool isExistSwipeTile() const;
    bool isExistTileField(int x, int y) const;
    TileFieldNode* getDropTileFieldNode(int x, int y) const;
    TileFieldNode* getPlayTileFieldNode(int x, int y) const;
    void spawnDefaultTile();
    void spawnDropTile();
    void spawnDropTile(int x, int y);
    // A tile of that value on (x, y), for set-ups; the game's record no longer replays after it.
    void spawnDropTile(int x, int y, int value);
    bool isEndGame() const;
    void endGame();
    void clearGame();
    void sendGameResult();
    void spawnRewardItem(int level);
    void updateScore();
    void updateCurLevelNode(int value);
    void removeDropTileField(TileFieldNode* tile);
    void clearDropTileNodes();
    void exitGame();
    void gameRestart();
    void update(float dt) override;

    // --- saved games ---
    // The board and its city as a saved game keeps them; false while tiles are moving (the save
    // made when the last move ended stands).
    bool saveBoard(SavedGame& out) const;
    // Puts a saved game on the board and its city at once, ready for the next move.
    void resumeGame(const SavedGame& game);

    // --- presentation ---
    void initProperties();
    void showNodes();
    // The pictures the menu's entrance shows beyond the board's own nodes: its buttons' and its
    // showcase island's, loaded (and so decoding).
    std::vector<std::shared_ptr<eng::Texture>> loadMenuPictures() const;
    void showTileFieldMask(float delay);
    void createTileFieldNodes();
    void createTileFieldMaskNodes();
    void createMainButtonNodes();
    void removeMainButtonNodes();
    void showMainButtons();
    void createPlayButtonNodes();
    void removePlayButtonNodes();
    void showPlayButtons();
    void createCurLevelNode();
    void removeCurLevelNode();
    void createBoardScoreNode();
    void removeBoardScoreNode();
    void createCityNode();
    void removeCityNode();
    void startButton(int cityType);

    // Touches arrive in play-layer coordinates.
    bool touchBegin(eng::Vec2 point);
    void touchDrag(eng::Vec2 point);
    void touchEnd(eng::Vec2 point);
    bool buttonTouchBegin(eng::Vec2 point);
    void buttonTouchEnd(eng::Vec2 point);
    void unselectButtons();

    // --- state, for the play layer and the state report ---
    // A swipe held for the last save counts: the board takes no other meanwhile.
    bool isInputLocked() const { return _inputLocked || _heldSwipe.has_value(); }
    bool isGameEnded() const { return _gameEnded; }
    // True when a swipe would be acted on now.
    bool acceptsMoves() const { return !_inputLocked && !_gameEnded; }
    int getHighestMerged() const { return _highestMerged; }
    // The game the board plays: its rules state and its record.
    const rules::Game& getGame() const { return _game; }
    const std::vector<TileFieldNode*>& getDropTiles() const { return _dropTiles; }
    const std::vector<TileFieldNode*>& getPlayTiles() const { return _playTiles; }
    CityNode* getCityNode() const { return _cityNode; }
    TileFieldNode* getCurLevelNode() const { return _curLevelNode; }
    BoardScoreNode* getBoardScoreNode() const { return _boardScoreNode; }
    int getPressedButton() const { return _pressedButton; }
    // The board's buttons in the order touches test them, with their ids (absent ones skipped).
    std::vector<std::pair<int, ButtonBase*>> getButtons() const;

    float getUnit() const { return _unit; }
    float getCellSide() const { return _cellSide; }
    eng::Rect getDrawingRect() const { return _drawingRect; }

private:
    void swipe(rules::Direction dir);
    // The node of a tile the rules have placed.
    void addDropTileNode(const rules::Tile& tile);
    // Where a tile stands on a cell: the cell's box, shifted onto the slab's face.
    eng::Vec2 getTilePosition(const TileFieldNode* cell) const;
    eng::Vec2 toBoardSpace(eng::Vec2 point) const;
    // The buttons, badge and score of a game, and a clear board.
    void createGameNodes();
    void runButtonAction(int id);
    // Keeps the pictures the board's own nodes show (the city's aside) for as long as the board lives.
    void keepPictures();
    // The same, on the menu, for what a game shows from its first frame beside its city (its buttons'
    // icons, the score's plate, the tiles, the level badge): the first game decodes none of them then.
    void keepGamePictures();
    void keepLevelUpFrames();
    void keepNamedPictures(std::initializer_list<const char*> names);

    std::vector<TileFieldNode*> _baseTiles;
    std::vector<TileFieldNode*> _playTiles;
    // The drop tiles in the rules' tile order (during a move's slide the absorbed ones linger here).
    std::vector<TileFieldNode*> _dropTiles;
    rules::Game _game;
    // A swipe made while the last move's save was still being written: it is made once the save is on
    // disk, so that the frame never waits for the disk.
    std::optional<rules::Direction> _heldSwipe;
    bool _inputLocked = true;
    bool _gameEnded = false;
    int _highestMerged = 0;
    int _pressedButton = 0;

    eng::Rect _drawingRect;
    float _unit = 0;
    float _cellSide = 0;

    eng::Sprite* _rightMask = nullptr;
    eng::Sprite* _leftMask = nullptr;
    CityNode* _cityNode = nullptr;
    StartButton* _startBasic = nullptr;
    StartButton* _startFarm = nullptr;
    StartButton* _startSkyscape = nullptr;
    BlockButton* _mainOption = nullptr;
    BlockButton* _leaderboard = nullptr;
    BlockButton* _share = nullptr;
    BlockButton* _gallery = nullptr;
    BlockButton* _playOption = nullptr;
    BlockButton* _home = nullptr;
    BlockButton* _restart = nullptr;
    TileFieldNode* _curLevelNode = nullptr;
    BoardScoreNode* _boardScoreNode = nullptr;
    // The pictures of the menu's and a game's buttons, tiles and badges. Between the menu and a game
    // nothing shows them, and the cache would let them go (after a while, or at once for a page's
    // room): the next game's first frame would decode them again.
    std::vector<std::shared_ptr<eng::Texture>> _keptPictures;
};
