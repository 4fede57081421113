/*
 * Passes each swipe to rules::Game, which settles the move at once, then animates tile nodes
 * towards the result. Slide steps are matched to nodes by index, so _dropTiles must keep the order
 * of the rules' tiles. Score, level badge, city growth and the next spawn follow from the tiles'
 * call-backs when they arrive, and input stays locked until the last one. The same node also lays
 * out the menu and play buttons, known by number from creation to action, and reaches other
 * screens by posting events.
 */
#include "BoardNode.h"

#include "AudioManager.h"
#include "BlockButton.h"
#include "BoardScoreNode.h"
#include "CityData.h"
#include "CityNode.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "RewardManager.h"
#include "SavedGameManager.h"
#include "ScoreManager.h"
#include "ServiceManager.h"
#include "StartButton.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"

#include <algorithm>

namespace {

constexpr int kSoundMove = 14;
constexpr int kSoundMerge = 15;
constexpr double kTileMoveTime = 0.1;

// Remember the scale, pop from 0 back to it after a delay.
void scaleIn(eng::Node* node, double delay) {
    // The scale read here is where the pop ends, so the node must be at its full size when this is
    // called.
    float s = node->scale();
    node->setScale(0);
    node->setVisible(true);
    node->runAction(eng::Sequence::create(eng::DelayTime::create(delay),
                                          eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, s), 0.3)));
}

// A missing node gives an empty box, so the layout code can run without testing each mask or
// button.
eng::Rect boxOf(const eng::Node* node) {
    return node ? node->boundingBox() : eng::Rect();
}

} // namespace

void BoardNode::initialize() {
    _baseTiles.clear();
    _playTiles.clear();
    _dropTiles.clear();
    // The measures come first: city, cells and masks are laid out from them. They depend on the
    // content width, which must be set before.
    initProperties();
    createCityNode();
    createTileFieldNodes();
    createTileFieldMaskNodes();
}

// --- rules --------------------------------------------------------------------------------------

void BoardNode::startMenu() {
    // A swipe still waiting for a save belongs to the game being left and must not be played
    // later.
    _heldSwipe.reset();
    _inputLocked = true;
    _gameEnded = true;
    if (_cityNode) _cityNode->startMenu();
    clearDropTileNodes();
    removeBoardScoreNode();
    removeCurLevelNode();
    removePlayButtonNodes();
    removeMainButtonNodes();
    createMainButtonNodes();
    showMainButtons();
    keepPictures();
    keepGamePictures();
}

void BoardNode::startGame() {
    _heldSwipe.reset();
    if (_cityNode) _cityNode->startGame();
    // Must come before the new game and its opening tiles, because it ends by clearing the tile
    // nodes and the rules' board.
    createGameNodes();
    // Each game draws its spawns from a stream of its own, so its record replays it exactly.
    auto city =
        rules::cityKindFromCode(GameManager::getInstance()->getCityType()).value_or(rules::CityKind::Town);
    // A city code the rules do not know is played as Town.
    _game = rules::Game(city, eng::random().bits32());
    spawnDefaultTile();
    keepPictures();
    keepLevelUpFrames();
    _gameEnded = false;
    _inputLocked = false;
    // From 0, the first merge of the game counts as a new highest and already makes the city grow.
    _highestMerged = 0;
    RewardManager::getInstance()->resetCurRewardLevel();
}

void BoardNode::createGameNodes() {
    removeMainButtonNodes();
    removePlayButtonNodes();
    removeCurLevelNode();
    removeBoardScoreNode();
    // The buttons come first because the level badge and the score are placed against them;
    // showPlayButtons comes after all three so that it finds them.
    createPlayButtonNodes();
    createCurLevelNode();
    createBoardScoreNode();
    showPlayButtons();
    clearDropTileNodes();
}

bool BoardNode::saveBoard(SavedGame& out) const {
    // While tiles slide, the rules are already ahead of the nodes' numbers, so nothing is saved.
    // An ended game passes even when locked, since endGame runs inside the last tile's call-back,
    // before the lock is lifted.
    if (_inputLocked && !_gameEnded) return false;
    out.tiles.clear();
    for (const TileFieldNode* t : _dropTiles)
        out.tiles.push_back({t->getSlotX(), t->getSlotY(), t->getSlotNumber()});
    out.highestMerged = _highestMerged;
    out.record = _game.record();
    out.pendingGrowth = _cityNode ? _cityNode->saveCity(out.city) : 0;
    return true;
}

void BoardNode::resumeGame(const SavedGame& game) {
    _heldSwipe.reset();
    if (_cityNode) _cityNode->restoreCity(game.city, game.pendingGrowth);
    createGameNodes();
    // The record replays to the saved board (checked when the file was read) and its stream goes on
    // where it stopped, so the game continues exactly as it would have.
    _game = rules::replay(game.record).game;
    // Adding the nodes in the order of the rules' tiles sets up the index match that swipe relies
    // on.
    for (const rules::Tile& t : _game.board().tiles())
        addDropTileNode(t);
    _highestMerged = game.highestMerged;
    // Before any merge the value is 0 and the badge keeps the 2 it was created with.
    if (_highestMerged > 0) updateCurLevelNode(_highestMerged);
    // Shows what ScoreManager holds; the saved game's score is not set here, so it has to be in
    // place by now.
    updateScore();
    keepPictures();
    keepLevelUpFrames();
    _gameEnded = game.phase == SavedGame::Over;
    _inputLocked = false;
}

void BoardNode::swipeLeft() {
    swipe(rules::Direction::Left);
}
void BoardNode::swipeRight() {
    swipe(rules::Direction::Right);
}
void BoardNode::swipeUp() {
    swipe(rules::Direction::Up);
}
void BoardNode::swipeDown() {
    swipe(rules::Direction::Down);
}

// The rules carry out the move at once; the tiles then show it: each learns its target, the value it
// takes on arrival and whether it is absorbed.
void BoardNode::swipe(rules::Direction dir) {
    // Just one swipe can wait: further ones made during the same write are dropped.
    if (!acceptsMoves() || _heldSwipe) return;
    // The move is put off until the write is over; update then plays it.
    if (SavedGameManager::getInstance()->isWriting()) {
        _heldSwipe = dir;
        return;
    }
    rules::Game::Slide slide = _game.slide(dir);
    const auto& steps = slide.plan.steps;
    for (size_t i = 0; i < steps.size() && i < _dropTiles.size(); ++i) {
        TileFieldNode* t = _dropTiles[i];
        t->setTargetSlotX(steps[i].target.x);
        t->setTargetSlotY(steps[i].target.y);
        // A new value of 0 leaves the number as it is, since processSwipeDone acts on values above
        // 0.
        t->setNewNumber(steps[i].newValue);
        t->setMerged(steps[i].absorbed);
    }
    processSwipe();
}

void BoardNode::processSwipe() {
    // A swipe that moves no tile ends here, without lock, sound or new tile.
    if (!isExistSwipeTile()) return;
    SavedGameManager::getInstance()->waitForSave();
    _inputLocked = true;
    const size_t n = _dropTiles.size();
    size_t i = 0;
    // Copy: the list only changes in processSwipeDone, but stay safe against re-entry.
    auto tiles = _dropTiles;
    for (TileFieldNode* tile : tiles) {
        TileFieldNode* cell = getPlayTileFieldNode(tile->getTargetSlotX(), tile->getTargetSlotY());
        if (!cell) {
            eng::warnf("targetField has not found : %d, %d", tile->getTargetSlotX(), tile->getTargetSlotY());
            continue;
        }
        // The call-back of the last tile does the work due once per swipe: with five tiles it is
        // the one at i = 4. Tiles that stay in place are given the action too, so this holds
        // whether or not the last one moves.
        bool isLast = n == i + 1;
        tile->stopAllActions();
        tile->runAction(eng::Sequence::create(
            eng::MoveTo::create(kTileMoveTime, getTilePosition(cell)),
            eng::CallFunc::create([this, tile, isLast] { processSwipeDone(tile, isLast); })));
        // The slots change now, while the pictures are still on their way, so two merging tiles
        // share a slot until the absorbed one is removed.
        tile->setSlotX(tile->getTargetSlotX());
        tile->setSlotY(tile->getTargetSlotY());
        ++i;
    }
    AudioManager::getInstance()->playAudio(kSoundMove);
}

void BoardNode::processSwipeDone(TileFieldNode* tile, bool isLast) {
    tile->setTargetSlotX(tile->getSlotX());
    tile->setTargetSlotY(tile->getSlotY());
    // Depth follows the cell reached, one above it; during the slide the tile keeps the depth of
    // the cell it left.
    if (TileFieldNode* cell = getPlayTileFieldNode(tile->getSlotX(), tile->getSlotY()))
        tile->setLocalZOrder(cell->localZOrder() + 1);

    int v = tile->getNewNumber();
    if (v > 0) {
        tile->updateNumber(v);
        tile->setNewNumber(0);
        // A merge scores the value it makes: two 8s add 16.
        ScoreManager::getInstance()->increaseScore(v);
        updateScore();
        // The city gets one growth step per new highest value: first merges to 4, 8 and 16 queue
        // three steps, while a second 16 queues none.
        if (v > _highestMerged) {
            _highestMerged = v;
            if (_cityNode) _cityNode->addUpgradeQueue(1);
            updateCurLevelNode(v);
            // Sits inside the test for a new highest, so a second 2048 in the same game does not
            // announce the clear again.
            if (v == 2048) clearGame();
        }
    }
    // An absorbed tile has to go before the spawn below, which refuses at sixteen nodes. The
    // pointer must not be used after this.
    if (tile->getMerged()) removeDropTileField(tile);
    if (isLast) {
        AudioManager::getInstance()->playAudio(kSoundMerge);
        spawnDropTile();
        _inputLocked = false;
        // Posted once the lock is off, because saveBoard refuses a running game while input is
        // locked.
        eng::stage().events().post(Events::GAME_CHANGED);
    }
}

bool BoardNode::isExistSwipeTile() const {
    for (auto* t : _dropTiles)
        if (t->getTargetSlotX() != t->getSlotX() || t->getTargetSlotY() != t->getSlotY()) return true;
    return false;
}

bool BoardNode::isExistTileField(int x, int y) const {
    return getDropTileFieldNode(x, y) != nullptr;
}

TileFieldNode* BoardNode::getDropTileFieldNode(int x, int y) const {
    for (auto* t : _dropTiles)
        if (t->getSlotX() == x && t->getSlotY() == y) return t;
    return nullptr;
}

TileFieldNode* BoardNode::getPlayTileFieldNode(int x, int y) const {
    // Slots run from 0 to 3 both ways; a position outside gives null, which callers use as their
    // range test.
    if (x < 0 || x > 3 || y < 0 || y > 3) return nullptr;
    for (auto* c : _playTiles)
        if (c->getSlotX() == x && c->getSlotY() == y) return c;
    return nullptr;
}

void BoardNode::spawnDefaultTile() {
    for (const rules::Tile& t : _game.placeOpeningTiles())
        addDropTileNode(t);
}

void BoardNode::spawnDropTile() {
    // Sixteen nodes fill the board, so the rules are not asked for a tile and their random stream
    // stays where it is.
    std::optional<rules::Tile> t = _dropTiles.size() > 15 ? std::nullopt : _game.spawn();
    if (!t) {
        eng::warnf("Boards has full!");
        return;
    }
    addDropTileNode(*t);
    // Tested after each spawn, as the new tile may take the last gap: a board with fifteen tiles
    // can still move, one with sixteen may not.
    if (isEndGame()) endGame();
}

void BoardNode::spawnDropTile(int x, int y) {
    if (!getPlayTileFieldNode(x, y)) {
        eng::warnf("Out of range : %d, %d", x, y);
        return;
    }
    // Here the rules choose the value; the overload below takes it from the caller. Both change
    // the rules' board together with the nodes.
    addDropTileNode(_game.placeAt({x, y}));
}

void BoardNode::spawnDropTile(int x, int y, int value) {
    if (!getPlayTileFieldNode(x, y)) {
        eng::warnf("Out of range : %d, %d", x, y);
        return;
    }
    _game.put({{x, y}, value});
    addDropTileNode({{x, y}, value});
}

void BoardNode::addDropTileNode(const rules::Tile& t) {
    // The cell is used untested, so the tile must lie on the board. This makes the node alone; the
    // rules must already hold the tile.
    TileFieldNode* cell = getPlayTileFieldNode(t.cell.x, t.cell.y);
    auto tile = TileFieldNode::create();
    tile->setAnchorPoint(cell->anchorPoint());
    tile->setContentSize(cell->contentSize());
    tile->setPosition(getTilePosition(cell));
    tile->setPlayArea(false);
    tile->setSlotX(t.cell.x);
    tile->setSlotY(t.cell.y);
    // Target and slot start out equal, otherwise isExistSwipeTile would report a move that no
    // swipe made.
    tile->setTargetSlotX(t.cell.x);
    tile->setTargetSlotY(t.cell.y);
    tile->initialize(TILEFIELD_TILE, t.value);
    // Appended at the end, in step with the rules' list.
    _dropTiles.push_back(addChild(std::move(tile), cell->localZOrder() + 1));
    eng::logf("gen tile : %d, %d", t.cell.x, t.cell.y);
}

bool BoardNode::isEndGame() const {
    return _game.board().isStuck();
}

void BoardNode::endGame() {
    eng::logf("GAME OVER!");
    _gameEnded = true;
    eng::stage().events().post(Events::END_GAME);
}

void BoardNode::clearGame() {
    // The game is not marked as ended here, so play can go on past 2048.
    if (_gameEnded) return;
    eng::logf("GAME CLEAR!");
    eng::stage().events().post(Events::CLEAR_GAME);
}

void BoardNode::sendGameResult() {
    eng::stage().events().post(Events::GAME_RESULT, static_cast<eng::Node*>(_cityNode));
}

void BoardNode::spawnRewardItem(int level) {
    if (_cityNode) _cityNode->spawnRewardItem(level);
}

void BoardNode::updateScore() {
    if (_boardScoreNode) _boardScoreNode->updateScore(ScoreManager::getInstance()->getCurScore());
}

void BoardNode::updateCurLevelNode(int value) {
    if (_curLevelNode) _curLevelNode->updateNumber(value);
}

void BoardNode::removeDropTileField(TileFieldNode* tile) {
    // Leaves the list first, since removal from the parent can destroy the node.
    std::erase(_dropTiles, tile);
    tile->removeFromParent();
}

void BoardNode::clearDropTileNodes() {
    while (!_dropTiles.empty()) {
        _dropTiles.back()->removeFromParent();
        _dropTiles.pop_back();
    }
    // The rules' board is emptied with the nodes; if one side kept tiles, the next slide would
    // match steps to the wrong nodes.
    _game.clearTiles();
}

void BoardNode::exitGame() {
    // Leaving a finished game posts a different event from leaving one still in play.
    if (GameManager::getInstance()->getState() == GAMESTATE_END)
        eng::stage().events().post(Events::FORCE_EXIT_GAME);
    else
        eng::stage().events().post(Events::EXIT_GAME);
}

void BoardNode::gameRestart() {
    eng::stage().events().post(Events::RESTART_CONFIRM);
}

void BoardNode::update(float dt) {
    if (_heldSwipe && !SavedGameManager::getInstance()->isWriting()) {
        rules::Direction dir = *_heldSwipe;
        // Cleared before the call, because swipe ignores a new move while one is held.
        _heldSwipe.reset();
        swipe(dir);
    }
    if (_cityNode) _cityNode->update(dt);
}

// --- presentation -------------------------------------------------------------------------------

void BoardNode::initProperties() {
    // For a width of 280 the drawing rectangle is {0, 70, 280, 140}, the unit 40 and the cell side
    // (140 + 40) / 4 = 45.
    float a = contentSize().width;
    _drawingRect = {0, a / 4, a, a / 2};
    _unit = a / 7;
    _cellSide = (a / 2 + _unit) / 4;
}

eng::Vec2 BoardNode::getTilePosition(const TileFieldNode* cell) const {
    eng::Rect box = cell->boundingBox();
    // Tiles share the cells' anchor {0, 1}, so this point is a tile's left top corner, placed on
    // the cell's right edge: a cell box of side 45 at {100, 50} gives {145, 79.475}.
    return {box.minX() + box.size.width, box.minY() + 0.655f * box.size.height};
}

void BoardNode::createTileFieldNodes() {
    const eng::Rect& r = _drawingRect;
    const float u = _unit, t = _cellSide;
    auto makeCell = [&](TileFieldType type, bool play, int x, int y, eng::Vec2 pos, int z) {
        auto cell = TileFieldNode::create();
        cell->setAnchorPoint({0, 1});
        cell->setContentSize({t, t});
        cell->setPosition(pos);
        cell->setPlayArea(play);
        cell->setSlotX(x);
        cell->setSlotY(y);
        cell->initialize(type, 0);
        // The cells stay hidden when made; tiles take their position, size and depth from them.
        cell->setVisible(false);
        return addChild(std::move(cell), z);
    };
    for (int row = 3; row >= 0; --row)
        for (int k = 0; k <= 2; ++k) {
            // Each column to the right lowers y by half a cell: at width 280, row 0 starts at
            // {-40, 135} and goes on to {5, 112.5}.
            eng::Vec2 pos{r.minX() - u + t * k,
                          r.minY() + r.size.height / 2 - (u / 2) * 0.25f - (t / 2) * k - t * row};
            _baseTiles.push_back(makeCell(TILEFIELD_BASE, false, k, row, pos, -16));
        }
    int index = 0;
    for (int y = 3; y >= 0; --y)
        for (int x = 3; x >= 0; --x) {
            // Here each step in x raises y by half a cell: at width 280, slot (0, 0) is at {55,
            // 75} and slot (1, 0) at {100, 97.5}.
            eng::Vec2 pos{r.minX() + r.size.width / 2 - u - t + t * x,
                          r.minY() + (u / 2) * 0.25f + (t / 2) * x - t * y};
            // Depth rises from -16 at slot (3, 3) to -1 at slot (0, 0), so tiles, one above their
            // cell, overlap in the same order.
            _playTiles.push_back(makeCell(TILEFIELD_PLAY, true, x, y, pos, -16 + index++));
        }
}

void BoardNode::createTileFieldMaskNodes() {
    const eng::Rect& r = _drawingRect;
    const float u = _unit;
    auto makeMask = [&](const char* name, eng::Vec2 anchor, float widthUnits, eng::Vec2 pos) -> eng::Sprite* {
        if (!eng::files().isResourceFile(name)) {
            eng::warnf("Could not found file : %s", name);
            return nullptr;
        }
        auto mask = eng::Sprite::create(name);
        if (!mask) return nullptr;
        mask->setAnchorPoint(anchor);
        mask->setScale(widthUnits * u / mask->contentSize().width);
        mask->setPosition(pos);
        mask->setVisible(false);
        return addChild(std::move(mask), -16);
    };
    // The two masks meet: with a unit of 40 and the right edge at 280, this one is 180 wide and
    // starts at 100, where the left one, 140 wide from -40, ends.
    _rightMask = makeMask("fields/tilefield_right.png", {1, 1}, 4.5f,
                          {r.maxX(), r.minY() + r.size.height / 2 + (u / 2) * 0.5f + 1});
    _leftMask = makeMask("fields/tilefield_left.png", {0, 1}, 3.5f,
                         {r.minX() - u, r.minY() + r.size.height / 2 - (u / 2) * 0.5f + 1});
}

void BoardNode::showNodes() {
    eng::stage().events().post(Events::SHOW_MAIN);
    showTileFieldMask(0);
}

std::vector<std::shared_ptr<eng::Texture>> BoardNode::loadMenuPictures() const {
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    // Buttons as the menu makes them, faces, hover pictures and icons.
    for (int type : {BlockButton::BUTTON_MAIN_OPTION, BlockButton::BUTTON_LEADERBOARD,
                     BlockButton::BUTTON_SHARE, BlockButton::BUTTON_GALLERY}) {
        // The buttons are made just to find their pictures and are gone after each round; the
        // returned pointers keep the textures loaded.
        auto button = BlockButton::create();
        button->initialize(type);
        eng::collectPictures(*button, pictures);
    }
    for (int type : {StartButton::BUTTON_BASIC, StartButton::BUTTON_FARM, StartButton::BUTTON_SKYSCAPE}) {
        auto button = StartButton::create();
        button->initialize(type);
        eng::collectPictures(*button, pictures);
    }
    if (_cityNode) _cityNode->loadMenuPictures(pictures);
    return pictures;
}

void BoardNode::showTileFieldMask(float delay) {
    for (eng::Sprite* mask : {_rightMask, _leftMask}) {
        if (!mask) continue;
        float s = mask->scaleY();
        // Only the height grows back from 0; the width keeps its scale throughout.
        mask->setScaleY(0);
        mask->setVisible(true);
        mask->runAction(eng::Sequence::create(
            eng::DelayTime::create(delay),
            eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, mask->scaleX(), s), 2.0)));
    }
}

void BoardNode::createCityNode() {
    if (_cityNode) return;
    auto city = CityNode::create();
    city->setContentSize({_drawingRect.size.width, contentSize().height});
    city->setAnchorPoint({0, 0});
    city->setPosition(_drawingRect.origin);
    city->initialize(eng::Size(_unit, _unit / 2));
    _cityNode = addChild(std::move(city), 0);
}

void BoardNode::removeCityNode() {
    if (!_cityNode) return;
    _cityNode->removeFromParent();
    _cityNode = nullptr;
}

void BoardNode::keepPictures() {
    // The city is left out, so this list does not hold on to the pictures under it.
    for (eng::Node* child : children())
        if (child != _cityNode) eng::collectPictures(*child, _keptPictures);
}

void BoardNode::keepLevelUpFrames() {
    // The level-up pop-up's frames show again at every level: let go between two, they would be decoded
    // again in the frame of the next.
    keepNamedPictures({"ui/frame_levelup.png", "ui/frame_overlay.png"});
}

void BoardNode::keepGamePictures() {
    // Called from startMenu, so the pictures that a game's buttons, score, tiles and badge need
    // are loaded before createGameNodes asks for them.
    keepNamedPictures({BlockButton::getIconName(BlockButton::BUTTON_GAME_OPTION),
                       BlockButton::getIconName(BlockButton::BUTTON_HOME),
                       BlockButton::getIconName(BlockButton::BUTTON_RESTART), BoardScoreNode::getBaseName(),
                       TileFieldNode::getFieldPicture(TILEFIELD_TILE),
                       TileFieldNode::getFieldPicture(TILEFIELD_LEVEL)});
}

void BoardNode::keepNamedPictures(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // Null is allowed, as getIconName gives it for an unknown type.
        if (!name || !eng::files().isResourceFile(name)) continue;
        auto picture = eng::textureCache().load(name);
        // The menu and each game ask for the same names again; without the search the list would
        // grow every time.
        if (picture && std::find(_keptPictures.begin(), _keptPictures.end(), picture) == _keptPictures.end())
            _keptPictures.push_back(std::move(picture));
    }
}

void BoardNode::createMainButtonNodes() {
    const eng::Rect L = boxOf(_leftMask), R = boxOf(_rightMask);
    const eng::Rect& r = _drawingRect;
    const int leftZ = _leftMask ? _leftMask->localZOrder() : -16;
    const int rightZ = _rightMask ? _rightMask->localZOrder() : -16;

    // The button side is 0.7216 / 3.25 of the left mask's height, about 22.2 for a height of 100.
    const float b = (L.size.height - 0.2784f * L.size.height) / 3.25f;
    const float xB = R.minX() - 0.285f * b - 0.5f * b;
    const float y0 = r.minY() - 1.5f * (_unit / 2);
    const float xA = xB - 0.9f * b;
    const float yA = y0 + b / 3;
    auto block = [&](int type, eng::Vec2 pos, int z) {
        auto button = BlockButton::create();
        button->setAnchorPoint({0.5f, 0.5f});
        button->setContentSize({b, b});
        button->setPosition(pos);
        button->initialize(type);
        button->setVisible(false);
        return addChild(std::move(button), z);
    };
    // These numbers are BlockButton's types and have to agree with the ids in getButtons and
    // runButtonAction. Depth falls down the column, so an upper button covers the one below where
    // they overlap.
    _mainOption = block(4, {xA, yA}, leftZ + 3);
    _leaderboard = block(5, {xA, yA - 0.7f * b}, leftZ + 2);
    _share = block(6, {xA, yA - 1.4f * b}, leftZ + 1);
    _gallery = block(9, {xB, y0 - 1.4f * b}, leftZ + 1);

    const float sw = 0.85f * R.size.width, sh = 0.816f * sw;
    // The anchor is the right top corner, so x is the right edge that centres the button: a mask
    // 180 wide from 100 gives a button 153 wide ending at 266.5.
    const float x = R.minX() + R.size.width - (R.size.width - sw) / 2;
    auto start = [&](int type, float y, int z) {
        auto button = StartButton::create();
        button->setAnchorPoint({1, 1});
        button->setContentSize({sw, sh});
        button->setPosition(x, y);
        button->initialize(type);
        button->setVisible(false);
        return addChild(std::move(button), z);
    };
    _startBasic = start(100, R.minY() + R.size.height - 0.175f * sh, rightZ + 3);
    // The top lies 57.5 percent up the previous button's box, so each button sits 0.425 of its
    // height lower and partly behind the one before.
    _startFarm = start(101, boxOf(_startBasic).minY() + 0.575f * sh, rightZ + 2);
    _startSkyscape = start(102, boxOf(_startFarm).minY() + 0.575f * sh, rightZ + 1);
}

void BoardNode::removeMainButtonNodes() {
    // The pointers are set to null because getButtons and the show methods take a non-null pointer
    // for a living button.
    for (auto** b : {&_startBasic, &_startFarm, &_startSkyscape})
        if (*b) (*b)->removeFromParent(), *b = nullptr;
    for (auto** b : {&_mainOption, &_leaderboard, &_share, &_gallery})
        if (*b) (*b)->removeFromParent(), *b = nullptr;
}

void BoardNode::showMainButtons() {
    for (eng::Node* b : {static_cast<eng::Node*>(_startBasic), static_cast<eng::Node*>(_startFarm),
                         static_cast<eng::Node*>(_startSkyscape)})
        if (b) scaleIn(b, 0);
    double delay = 0;
    for (eng::Node* b : {_mainOption, _leaderboard, _share, _gallery}) {
        if (!b) continue;
        scaleIn(b, delay);
        delay += 0.025;
    }
}

void BoardNode::createPlayButtonNodes() {
    const eng::Rect R = boxOf(_rightMask);
    const eng::Rect& r = _drawingRect;
    const int cityZ = _cityNode ? _cityNode->localZOrder() : 0;
    const float pw = 1.25f * _unit, ph = 1.36685f * pw;
    auto block = [&](int type, eng::Vec2 pos, int z) {
        auto button = BlockButton::create();
        button->setAnchorPoint({0.5f, 0.5f});
        button->setContentSize({pw, ph});
        button->setPosition(pos);
        button->initialize(type);
        return addChild(std::move(button), z);
    };
    eng::Vec2 restart{R.minX() - 0.5f * pw, r.minY() - 0.3f * ph};
    // The buttons form a stair: with a unit of 40 they are 50 by about 68.3, and each is 46.25
    // further left and about 23.2 higher than the last.
    eng::Vec2 home = restart + eng::Vec2(-0.925f * pw, 0.34f * ph);
    eng::Vec2 option = home + eng::Vec2(-0.925f * pw, 0.34f * ph);
    _restart = block(3, restart, cityZ + 4);
    _home = block(2, home, cityZ + 3);
    _playOption = block(1, option, cityZ + 2);
}

void BoardNode::removePlayButtonNodes() {
    for (auto** b : {&_playOption, &_home, &_restart})
        if (*b) (*b)->removeFromParent(), *b = nullptr;
}

void BoardNode::showPlayButtons() {
    double delay = 0;
    for (eng::Node* n : {static_cast<eng::Node*>(_playOption), static_cast<eng::Node*>(_home),
                         static_cast<eng::Node*>(_restart), static_cast<eng::Node*>(_boardScoreNode),
                         static_cast<eng::Node*>(_curLevelNode)}) {
        if (!n) continue;
        scaleIn(n, delay);
        delay += 0.025;
    }
}

void BoardNode::createCurLevelNode() {
    // The badge takes its size from the home button and its place from the restart button, so
    // without them there is none.
    if (!_home || !_restart) return;
    const eng::Rect L = boxOf(_leftMask);
    eng::Size size = _home->contentSize() * 1.5f;
    auto badge = TileFieldNode::create();
    badge->setContentSize(size);
    badge->setAnchorPoint({1, 0});
    badge->setPosition(boxOf(_restart).midX(), L.minY() + 0.1f * size.height);
    badge->setPlayArea(false);
    badge->initialize(TILEFIELD_LEVEL, 2);
    badge->setVisible(false);
    _curLevelNode = addChild(std::move(badge), (_playOption ? _playOption->localZOrder() : 0) + 1);
}

void BoardNode::removeCurLevelNode() {
    if (!_curLevelNode) return;
    _curLevelNode->removeFromParent();
    _curLevelNode = nullptr;
}

void BoardNode::createBoardScoreNode() {
    const eng::Rect L = boxOf(_leftMask);
    const eng::Rect city = boxOf(_cityNode);
    auto score = BoardScoreNode::create();
    float w = L.size.width, h = 0.729f * L.size.width;
    score->setContentSize({w, h});
    score->setAnchorPoint({1, 1});
    score->initialize();
    // The height hangs on the options button, which createGameNodes makes beforehand.
    score->setPosition(city.minX() + city.size.width / 2 - _unit, boxOf(_playOption).minY() + 0.2f * h);
    score->setVisible(false);
    _boardScoreNode = addChild(std::move(score), (_cityNode ? _cityNode->localZOrder() : 0) + 1);
}

void BoardNode::removeBoardScoreNode() {
    if (!_boardScoreNode) return;
    _boardScoreNode->removeFromParent();
    _boardScoreNode = nullptr;
}

void BoardNode::startButton(int cityType) {
    if (cityType == CityData::CITYTYPE_NONE) return;
    // Set before the event is posted, since startGame reads the city type from GameManager.
    GameManager::getInstance()->setCityType(cityType);
    eng::stage().events().post(Events::SHOW_GAME);
}

// --- touches ------------------------------------------------------------------------------------

std::vector<std::pair<int, ButtonBase*>> BoardNode::getButtons() const {
    std::vector<std::pair<int, ButtonBase*>> out;
    const std::pair<int, ButtonBase*> all[] = {
        {100, _startBasic}, {101, _startFarm}, {102, _startSkyscape}, {4, _mainOption}, {5, _leaderboard},
        {6, _share},        {9, _gallery},     {1, _playOption},      {2, _home},       {3, _restart}};
    // Only buttons that exist are listed, so the menu's and the game's sets can share one table.
    for (auto& [id, b] : all)
        if (b) out.emplace_back(id, b);
    return out;
}

eng::Vec2 BoardNode::toBoardSpace(eng::Vec2 point) const {
    // Button positions are relative to the board's box, so its origin is taken off the touch
    // point.
    return point - boundingBox().origin;
}

bool BoardNode::touchBegin(eng::Vec2 point) {
    // Buttons have first claim on a touch; elsewhere the board takes it just when it accepts
    // moves.
    if (buttonTouchBegin(toBoardSpace(point))) return true;
    return acceptsMoves();
}

void BoardNode::touchDrag(eng::Vec2) {}

void BoardNode::touchEnd(eng::Vec2 point) {
    // Every button is released before the action runs, as the action may lead to a screen change
    // that removes them.
    unselectButtons();
    eng::Vec2 p = toBoardSpace(point);
    if (_pressedButton != 0) buttonTouchEnd(p);
    _pressedButton = 0;
}

bool BoardNode::buttonTouchBegin(eng::Vec2 point) {
    for (auto& [id, button] : getButtons()) {
        if (!button->isVisible()) continue;
        // The point is moved into the button's own space: a touch at {120, 50} on a box at {100,
        // 40} becomes {20, 10}.
        if (button->isCollideButton(point - button->boundingBox().origin)) {
            _pressedButton = id;
            button->select();
            return true;
        }
    }
    return false;
}

void BoardNode::buttonTouchEnd(eng::Vec2 point) {
    for (auto& [id, button] : getButtons()) {
        if (id != _pressedButton) continue;
        // The action needs the release on the same button as the press; sliding off it cancels.
        // Nothing touches the button afterwards, as the action may have removed it.
        if (button->isCollideButton(point - button->boundingBox().origin)) runButtonAction(id);
        return;
    }
}

void BoardNode::unselectButtons() {
    for (auto& [id, button] : getButtons())
        button->unselect();
}

void BoardNode::runButtonAction(int id) {
    auto& events = eng::stage().events();
    switch (id) {
    case 100:
        startButton(CityData::CITYTYPE_BASIC);
        break;
    case 101:
        startButton(CityData::CITYTYPE_FARM);
        break;
    case 102:
        startButton(CityData::CITYTYPE_SKYSCAPE);
        break;
    case 4:
        events.post(Events::SHOW_MAIN_OPTION);
        break;
    case 5:
        ServiceManager::getInstance()->showAllLeaderboards();
        break;
    case 6:
        ServiceManager::getInstance()->shareApp();
        break;
    case 9:
        events.post(Events::SHOW_GALLERY);
        break;
    case 1:
        events.post(Events::SHOW_GAME_OPTION);
        break;
    case 2:
        exitGame();
        break;
    case 3:
        gameRestart();
        break;
    default:
        break;
    }
}
