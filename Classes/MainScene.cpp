/*
 * Runs the game from one scene: it creates and removes the screens, routes touches and the back
 * key to them, and moves between menu, play and result. The screens do not call each other for
 * this; they post events, and onEvent turns each into a flow. `_layers` holds one screen per kind,
 * and a hidden screen leaves its slot when its REMOVE event arrives. `_game` describes the current
 * run: whether it was cleared or finished, how it ended and whether the gallery has it. The flows
 * depend on that and on the GameManager's state, so the order of their steps matters.
 */
#include "MainScene.h"

#include "AudioManager.h"
#include "BoardNode.h"
#include "GalleryLayer.h"
#include "GameClearLayer.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "GameOptionLayer.h"
#include "GameOverLayer.h"
#include "HelpLayer.h"
#include "HudLayer.h"
#include "LevelUpLayer.h"
#include "MainOptionLayer.h"
#include "MessageBoxLayer.h"
#include "PlayLayer.h"
#include "RewardManager.h"
#include "SavedGameManager.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/core/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"

#include <algorithm>

namespace {

// Screens lie above play and HUD at 0; the dimming overlay covers the screens as well, and the
// message box stands above the overlay.
constexpr int kScreenZ = 10;
constexpr int kOverlayZ = 20;
constexpr int kMessageBoxZ = 30;
constexpr int kOverlayFadeTag = 0x0fad;
constexpr const char* kLeaderboard = "leaderboard.basic";

// Every event the scene observes.
constexpr const char* kEventNames[] = {
    Events::RESTART_GAME,      Events::FORCE_EXIT_GAME,   Events::EXIT_GAME,        Events::RESTART_CONFIRM,
    Events::SHOW_GAME_OPTION,  Events::HIDE_GAME_OPTION,  Events::SHOW_MAIN_OPTION, Events::HIDE_MAIN_OPTION,
    Events::END_GAME,          Events::CLEAR_GAME,        Events::SHOW_GAMEOVER,    Events::HIDE_GAMEOVER,
    Events::SHOW_GAMECLEAR,    Events::HIDE_GAMECLEAR,    Events::SHOW_LEVELUP,     Events::HIDE_LEVELUP,
    Events::SHOW_GALLERY,      Events::HIDE_GALLERY,      Events::SHOW_HELP,        Events::HIDE_HELP,
    Events::SPAWN_REWARDITEM,  Events::GAME_RESULT,       Events::SHOW_MAIN,        Events::SHOW_GAME,
    Events::REMOVE_PLAY,       Events::REMOVE_HUD,        Events::REMOVE_GAMEOVER,  Events::REMOVE_GAMECLEAR,
    Events::REMOVE_GAMEOPTION, Events::REMOVE_MAINOPTION, Events::REMOVE_LEVELUP,   Events::REMOVE_GALLERY,
    Events::REMOVE_HELP,       Events::REMOVE_MESSAGEBOX, Events::GAME_CHANGED,
};

// Pop-up screens asked first for a touch; a displayed one refuses what it does not take.
constexpr LayerBase::LAYERTYPE kPopupOrder[] = {
    LayerBase::LAYER_MESSAGEBOX, LayerBase::LAYER_GAMEOPTION, LayerBase::LAYER_MAINOPTION,
    LayerBase::LAYER_GAMEOVER,   LayerBase::LAYER_GAMECLEAR,  LayerBase::LAYER_GALLERY,
    LayerBase::LAYER_HELP,
};

// Every screen kind, in the order the state report lists them.
constexpr LayerBase::LAYERTYPE kAllTypes[] = {
    LayerBase::LAYER_PLAY,       LayerBase::LAYER_HUD,        LayerBase::LAYER_GAMEOVER,
    LayerBase::LAYER_GAMECLEAR,  LayerBase::LAYER_GAMEOPTION, LayerBase::LAYER_MAINOPTION,
    LayerBase::LAYER_LEVELUP,    LayerBase::LAYER_GALLERY,    LayerBase::LAYER_HELP,
    LayerBase::LAYER_MESSAGEBOX,
};

// `type` is written only on a match. Types without a REMOVE event are skipped.
bool isRemoveEvent(const std::string& name, LayerBase::LAYERTYPE& type) {
    for (LayerBase::LAYERTYPE t : kAllTypes) {
        const char* remove = LayerBase::getRemoveEventName(t);
        if (remove && name == remove) {
            type = t;
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<MainScene> MainScene::create() {
    auto scene = std::make_unique<MainScene>();
    // Initialization hands `this` to listeners, so it runs on the heap object, whose address stays
    // the same when the unique_ptr is returned.
    scene->initialize();
    return scene;
}

// Callbacks outside the scene hold `this`. Clearing the shared flag stops a result screen still
// waiting for the next frame; the observers and listeners are taken off one by one.
MainScene::~MainScene() {
    *_alive = false;
    eng::stage().events().removeAllObservers(this);
    if (_touchListener) eng::stage().removeListener(_touchListener);
    if (_keyListener) eng::stage().removeListener(_keyListener);
}

void MainScene::initialize() {
    eng::Vec2 origin = eng::stage().visibleOrigin();
    eng::Size visible = eng::stage().visibleSize();
    setContentSize(eng::stage().designResolution());

    if (auto background = LayerBase::createPicture("ui/background.jpg")) {
        background->setAnchorPoint({0.5f, 0.5f});
        eng::Size size = background->contentSize();
        if (size.width > 0 && size.height > 0) {
            // The picture is fitted to the width, and its height may overhang.
            float scale = visible.width / size.width;
            background->setScale(scale);
            // The screens keep the launch's shape, so the rows above and below it never show: the
            // GPU holds the middle band alone.
            float shown = std::min(1.0f, visible.height / scale / size.height);
            // The rows are given as fractions. A picture of 800 x 1600 on a visible 640 x 960 is
            // scaled by 0.8; 960 / 0.8 / 1600 = 0.75 of it shows, so the rows from 0.125 to 0.875
            // are kept.
            background->texture()->keepRows(0.5f - shown / 2, 0.5f + shown / 2);
        }
        background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        _backgroundNode = addChild(std::move(background), 0);
    }

    // Added fully transparent; fadeOverlay raises it to 150 while a question is open.
    auto overlay = eng::ColorLayer::create(eng::Color4B(paletteColor(0), 255), visible);
    overlay->setAnchorPoint({0, 0});
    overlay->setPosition(origin);
    overlay->setOpacity(0);
    _overlayNode = addChild(std::move(overlay), kOverlayZ);

    createPlayLayer();
    // A slide of no duration still goes through runSlide, which marks the layer displayed and
    // calls its onShowDone. Merely placing the layer would do neither.
    if (auto* play = getPlayLayer()) play->showLayerFromRight(0);
    createHudLayer();
    if (auto* hud = getHudLayer()) hud->showLayerFromRight(0);

    eng::TouchListener touch;
    touch.onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
    touch.onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
    touch.onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
    // A cancelled touch ends like a lifted one, so the layer that took it gets its end and the
    // scene forgets the owner.
    touch.onCancelled = [this](const eng::Touch& t) { onTouchEnded(t); };
    _touchListener = eng::stage().addTouchListener(std::move(touch));
    eng::KeyListener key;
    key.onReleased = [this](const eng::KeyEvent& k) { onKeyReleased(k); };
    _keyListener = eng::stage().addKeyListener(std::move(key));

    ServiceManager::getInstance()->connectGame();
    AudioManager::getInstance()->playMusic(1);
}

void MainScene::onEnter() {
    eng::Node::onEnter();
    registerEvents();
}

void MainScene::onExit() {
    // Off the stage the scene takes no events; onEnter registers them again.
    eng::stage().events().removeAllObservers(this);
    eng::Node::onExit();
}

void MainScene::registerEvents() {
    auto& bus = eng::stage().events();
    // Removing first makes a second registration harmless: without it an event would run its flow
    // twice.
    bus.removeAllObservers(this);
    for (const char* name : kEventNames) {
        std::string n = name;
        // The name is copied into the lambda, so that one handler can serve the whole table.
        bus.addObserver(this, n, [this, n](const eng::Event& e) { onEvent(n, e); });
    }
}

void MainScene::onEvent(const std::string& name, const eng::Event& e) {
    using namespace Events;
    // Filled by isRemoveEvent in the last branch.
    LayerBase::LAYERTYPE removed = 0;
    if (name == RESTART_GAME) {
        restartFlow();
    } else if (name == FORCE_EXIT_GAME) {
        exitFlow();
    } else if (name == EXIT_GAME) {
        showExitQuestion();
    } else if (name == RESTART_CONFIRM) {
        showRestartQuestion();
    } else if (name == SHOW_GAME_OPTION) {
        createGameOptionLayer();
    } else if (name == HIDE_GAME_OPTION) {
        hideLayer(LayerBase::LAYER_GAMEOPTION, 0.1f);
    } else if (name == SHOW_MAIN_OPTION) {
        createMainOptionLayer();
    } else if (name == HIDE_MAIN_OPTION) {
        hideLayer(LayerBase::LAYER_MAINOPTION, 0.1f);
    } else if (name == END_GAME || name == CLEAR_GAME) {
        endGame(name == CLEAR_GAME, e.object);
    } else if (name == SHOW_GAMEOVER) {
        showResultFlow(false);
    } else if (name == HIDE_GAMEOVER) {
        hideGameOver(e.object);
    } else if (name == SHOW_GAMECLEAR) {
        showResultFlow(true);
    } else if (name == HIDE_GAMECLEAR) {
        hideGameClear(e.object);
    } else if (name == SHOW_LEVELUP) {
        if (e.hasInt()) createLevelUpLayer(e.intValue());
    } else if (name == HIDE_LEVELUP) {
        hideLayer(LayerBase::LAYER_LEVELUP, 2.0f);
        // The flag is true at the city's last level, where closing the banner also clears the
        // game. The save comes after that, so it sees the state the clear left behind.
        if (e.boolValue(false))
            if (auto* play = getPlayLayer()) play->clearGame();
        saveGame();
    } else if (name == SHOW_GALLERY) {
        createGalleryLayer();
    } else if (name == HIDE_GALLERY) {
        hideLayer(LayerBase::LAYER_GALLERY, 0.1f);
    } else if (name == SHOW_HELP) {
        // Help can be opened from either option screen; hiding the one that is not there does
        // nothing.
        hideLayer(LayerBase::LAYER_GAMEOPTION, 0.1f);
        hideLayer(LayerBase::LAYER_MAINOPTION, 0.1f);
        createHelpLayer();
    } else if (name == HIDE_HELP) {
        hideLayer(LayerBase::LAYER_HELP, 0.1f);
    } else if (name == SPAWN_REWARDITEM) {
        if (e.hasInt())
            if (auto* play = getPlayLayer()) play->spawnRewardItem(e.intValue());
    } else if (name == GAME_RESULT) {
        // The gallery takes the score and record as they are now, under the run's id, so a later
        // result of the same run can be matched to its picture.
        ScreenShotManager::getInstance()->updateRecord(ScoreManager::getInstance()->getCurScore(), e.node(),
                                                       _game.id, currentGameRecord());
        // In the gallery it stays: a recorded game is not resumed.
        SavedGameManager::getInstance()->removeSavedGame();
    } else if (name == GAME_CHANGED) {
        saveGame();
    } else if (name == SHOW_MAIN) {
        // The first menu of a run gives way to the game it interrupted.
        if (auto saved = SavedGameManager::getInstance()->takeSavedGame())
            resumeGameFlow(*saved);
        else
            showMainFlow();
    } else if (name == SHOW_GAME) {
        showGameFlow();
    } else if (isRemoveEvent(name, removed)) {
        removeLayer(removed);
    }
}

// --- flows ---

void MainScene::startRun() {
    // The counter outlives the scene, so a new scene does not reuse the ids of an earlier one. The
    // first run gets id 1, and assigning a fresh GameRun also clears the flags of the last game.
    static int runs = 0;
    _game = GameRun{++runs};
}

void MainScene::showMainFlow() {
    // Leaving a finished game, even during its banner: the gallery keeps it before the city goes.
    keepFinishedGame();
    // This wipes `finished` and `kept`, so keepFinishedGame has to come before it.
    startRun();
    if (auto* play = getPlayLayer()) play->showMainMenu();
    if (auto* hud = getHudLayer()) hud->showTitle();
    hideLayer(LayerBase::LAYER_LEVELUP, 0.1f);
    // The gallery record is made with the current score, which is why the reset waits until the
    // finished game has been kept.
    ScoreManager::getInstance()->resetScore();
    GameManager::getInstance()->setState(GAMESTATE_MAIN);
    // A game left for the menu is not resumed.
    SavedGameManager::getInstance()->removeSavedGame();
}

void MainScene::showGameFlow() {
    startRun();
    if (auto* play = getPlayLayer()) play->showGame();
    if (auto* hud = getHudLayer()) hud->hideTitle();
    // The state must change before saveGame, which refuses to save in the menu.
    GameManager::getInstance()->setState(GAMESTATE_PLAY);
    saveGame();
}

void MainScene::resumeGameFlow(const SavedGame& game) {
    startRun();
    _game.cleared = game.cleared;
    // A game saved as cleared but with phase Playing was continued after its clear. It stays
    // finished, so leaving it still sends its result to the gallery.
    _game.finished = game.cleared || game.phase != SavedGame::Playing;
    _game.ending = game.phase;
    // A game the gallery already holds (cleared, then continued) keeps updating its one record.
    if (_game.finished) ScreenShotManager::getInstance()->continueRecord(_game.id, game.record);
    auto* state = GameManager::getInstance();
    state->setCityType(game.cityType);
    ScoreManager::getInstance()->restoreScore(game.score, game.highScore);
    if (auto* play = getPlayLayer()) play->resumeGame(game);
    state->setState(GAMESTATE_PLAY);
    if (game.levelUp > 0) createLevelUpLayer(game.levelUp);
    if (game.phase != SavedGame::Playing) {
        // Its score was submitted before; the banner leads to the result screen and the gallery.
        state->setState(GAMESTATE_END);
        if (auto* hud = getHudLayer()) {
            // The banner is started here directly and not through endGame, which would submit the
            // score again.
            if (game.phase == SavedGame::Over)
                hud->showNoMoreMoves(eng::EventObject());
            else
                hud->showClearGame(eng::EventObject());
        }
    }
    eng::log(eng::LogLevel::Info, "Resumed the saved game: score %d, %zu tiles", game.score,
             game.tiles.size());
}

void MainScene::saveGame() {
    // Only a game on the board, and not once the gallery holds it as it is.
    auto* state = GameManager::getInstance();
    // In the menu there is no game to save. Once the gallery has the finished game, a late change
    // event must not bring the saved one back.
    if (state->getState() == GAMESTATE_MAIN || _game.kept) return;
    PlayLayer* play = getPlayLayer();
    BoardNode* board = play ? play->getBoardNode() : nullptr;
    SavedGame game;
    // saveBoard fills in the board's part and may decline; nothing is written then, and what was
    // saved before is not touched here.
    if (!board || !board->saveBoard(game)) return;
    auto* score = ScoreManager::getInstance();
    game.cityType = state->getCityType();
    // Outside the END state the phase is Playing, whatever an earlier ending left in `_game`.
    game.phase = state->getState() == GAMESTATE_END ? _game.ending : SavedGame::Playing;
    game.cleared = _game.cleared;
    game.score = score->getCurScore();
    game.highScore = score->isHighScore();
    LevelUpLayer* levelUp = getLevelUpLayer();
    // A banner still on screen is saved with its level, so that a resumed game shows it again; 0
    // stands for none.
    game.levelUp = levelUp && levelUp->getDisplay() ? levelUp->getLevel() : 0;
    SavedGameManager::getInstance()->saveGame(game);
}

void MainScene::endGame(bool clear, const eng::EventObject& object) {
    // A game clears once: a later clear of a continued game (the last level closed) changes nothing.
    if (clear && _game.cleared) return;
    ServiceManager::getInstance()->submitScore(kLeaderboard, ScoreManager::getInstance()->getCurScore(),
                                               currentGameRecord());
    auto* game = GameManager::getInstance();
    // Taken before the state is set below, as it tells whether an ending is already on screen.
    bool showing = game->getState() == GAMESTATE_END;
    _game.finished = true;
    // The game has changed since any earlier record, so the next keepFinishedGame must send it
    // again.
    _game.kept = false;
    _game.cleared = _game.cleared || clear;
    // The board ran out of moves while the clear banner or screen is up: that one result screen
    // stays, and continuing brings the end (continueGame).
    if (showing) return;
    _game.ending = clear ? SavedGame::Cleared : SavedGame::Over;
    game->setState(GAMESTATE_END);
    if (auto* hud = getHudLayer()) {
        if (clear)
            hud->showClearGame(object);
        else
            hud->showNoMoreMoves(object);
    }
}

// Goes on with a cleared game. `cleared` stays set, so a later clear of the same game is ignored
// by endGame.
void MainScene::continueGame() {
    GameManager::getInstance()->setState(GAMESTATE_PLAY);
    // From here the game changes again; its record follows when it ends or is left, and it is a game
    // to resume again.
    _game.kept = false;
    _game.ending = SavedGame::Playing;
    // Saved after the state and phase are back to playing, or a restart of the program would lead
    // to the clear screen again.
    saveGame();
    PlayLayer* play = getPlayLayer();
    // The moves may have run out while the clear screen was up. With the state now PLAY, endGame
    // no longer takes the early return and shows the no-more-moves banner.
    if (play && play->getBoardNode() && play->getBoardNode()->isGameEnded()) endGame(false, {});
}

void MainScene::keepFinishedGame() {
    if (!_game.finished || _game.kept) return;
    // Marked before sending, so that a save or a second call set off by the result finds the game
    // already kept.
    _game.kept = true;
    if (auto* play = getPlayLayer()) play->sendGameResult();
}

void MainScene::showResultFlow(bool clear) {
    // Only the game that ended, and only while it is on the board, gets its result screen.
    if (GameManager::getInstance()->getState() != GAMESTATE_END) return;
    // The gallery records the city before the result screen exists.
    keepFinishedGame();
    // The callback may outlive the scene. It asks the weak pointer and the flag before it touches
    // any member, since `this` alone cannot show that the scene is gone.
    std::weak_ptr<bool> alive = _alive;
    // The id is copied now and compared a frame later. If run 5 ended and run 6 has begun by then,
    // the ids differ and no screen is made.
    int game = _game.id;
    eng::stage().runOnNextFrame([this, alive, clear, game] {
        auto still = alive.lock();
        if (!still || !*still) return;
        // Left (or restarted) in the frame of the hand-over: the result belongs to nothing on screen.
        if (game != _game.id || GameManager::getInstance()->getState() != GAMESTATE_END) return;
        if (clear)
            createGameClearLayer();
        else
            createGameOverLayer();
        if (LayerBase* layer = getLayer(clear ? LayerBase::LAYER_GAMECLEAR : LayerBase::LAYER_GAMEOVER))
            layer->showLayerFromLeft(0);
    });
    // Music stays paused until hideGameOver or hideGameClear resumes it.
    AudioManager::getInstance()->pauseMusic(false);
}

// Passes through the menu flow so that the old game is kept, the score reset and the banner hidden
// before the new one starts. Both flows start a run, so a restart from run 4 plays as run 6.
void MainScene::restartFlow() {
    closeMessageBox();
    // The value matters by being there: hideGameOver ignores a call without an object. For
    // hideGameClear, false means that the game is not continued.
    hideGameOver(false);
    hideGameClear(false);
    showMainFlow();
    showGameFlow();
}

void MainScene::exitFlow() {
    hideGameOver(false);
    hideGameClear(false);
    showMainFlow();
    closeMessageBox();
}

void MainScene::hideGameOver(const eng::EventObject& object) {
    // An event posted without an object leaves the game-over screen and the music as they are.
    if (std::holds_alternative<std::monostate>(object)) return;
    hideLayer(LayerBase::LAYER_GAMEOVER, 0.1f);
    AudioManager::getInstance()->resumeMusic(false);
}

void MainScene::hideGameClear(const eng::EventObject& object) {
    hideLayer(LayerBase::LAYER_GAMECLEAR, 0.1f);
    AudioManager::getInstance()->resumeMusic(false);
    // Only a true value continues the game; false or no value just closes the screen.
    if (std::holds_alternative<bool>(object) && std::get<bool>(object)) continueGame();
}

void MainScene::showExitQuestion() {
    showMessageBox(StringManager::getInstance()->getString("message_exit"), [this] { exitFlow(); });
}

void MainScene::showRestartQuestion() {
    showMessageBox(StringManager::getInstance()->getString("message_restart"), [this] { restartFlow(); });
}

void MainScene::showQuitQuestion() {
    showMessageBox(StringManager::getInstance()->getString("message_quit"), [this] {
        closeMessageBox();
        eng::stage().end(0);
    });
}

void MainScene::showMessageBox(const std::string& text, std::function<void()> first) {
    // The initializer may capture by reference and move `first`, because addLayer calls it once
    // and before it returns.
    auto* box = addLayer<MessageBoxLayer>(
        MessageBoxLayer::create(), LayerBase::LAYER_MESSAGEBOX, kMessageBoxZ, [&](MessageBoxLayer* b) {
            b->onInitialize(LayerBase::LAYER_MESSAGEBOX, MessageBoxLayer::MESSAGEBOX_YESNO, text,
                            std::move(first), [this] { closeMessageBox(); });
        });
    if (!box) return;
    box->showLayerFromDown(0);
    fadeOverlay(150);
}

// The box is only sent off here and is removed when its slide ends. Its own buttons can therefore
// call this while their handler is still running.
void MainScene::closeMessageBox() {
    hideLayer(LayerBase::LAYER_MESSAGEBOX, 0.1f);
    fadeOverlay(0);
}

void MainScene::fadeOverlay(uint8_t opacity) {
    if (!_overlayNode) return;
    // A fade still running is replaced, or closing a box right after opening it would leave two
    // fades pulling at the opacity.
    _overlayNode->stopActionByTag(kOverlayFadeTag);
    auto fade = eng::FadeTo::create(0.3, opacity);
    fade->setTag(kOverlayFadeTag);
    _overlayNode->runAction(std::move(fade));
}

// --- input ---

bool MainScene::onTouchBegan(const eng::Touch& touch) {
    _touchOwner = LayerBase::LAYER_NONE;
    // With a message box over the options, a touch beside the box's buttons is refused at the box
    // and the options are not asked. The level-up banner is in neither list, so touches pass
    // through it to the HUD and the board.
    for (LayerBase::LAYERTYPE type : kPopupOrder) {
        LayerBase* layer = getLayer(type);
        if (!layer) continue;
        if (layer->onTouchBegin(touch)) {
            _touchOwner = type;
            return true;
        }
        // Nothing behind a displayed pop-up receives the touch.
        if (layer->getDisplay()) return false;
    }
    for (LayerBase::LAYERTYPE type : {LayerBase::LAYER_HUD, LayerBase::LAYER_PLAY}) {
        LayerBase* layer = getLayer(type);
        if (layer && layer->onTouchBegin(touch)) {
            _touchOwner = type;
            return true;
        }
    }
    return false;
}

void MainScene::onTouchMoved(const eng::Touch& touch) {
    // Drags matter to the board's swipes alone; the other screens get just the begin and the end
    // of a touch.
    if (_touchOwner != LayerBase::LAYER_PLAY) return;
    if (LayerBase* layer = getLayer(LayerBase::LAYER_PLAY)) layer->onTouchDrag(touch);
}

void MainScene::onTouchEnded(const eng::Touch& touch) {
    // The owner is cleared before the handler runs, so a handler that changes screens finds no
    // touch still assigned. Without an owner the type is 0, for which getLayer returns null.
    LayerBase::LAYERTYPE owner = _touchOwner;
    _touchOwner = LayerBase::LAYER_NONE;
    if (LayerBase* layer = getLayer(owner)) layer->onTouchEnd(touch);
}

void MainScene::onKeyReleased(const eng::KeyEvent& key) {
    if (key.key != eng::Key::Back) return;
    // A box that is sliding out still holds its slot, so a second press stops here and does not
    // reach the screens behind it.
    if (getLayer(LayerBase::LAYER_MESSAGEBOX)) {
        closeMessageBox();
        return;
    }
    // The result screens are missing from this list on purpose of the state check below: they show
    // in the END state, where the back key leaves for the menu without a question.
    for (LayerBase::LAYERTYPE type : {LayerBase::LAYER_GAMEOPTION, LayerBase::LAYER_MAINOPTION,
                                      LayerBase::LAYER_GALLERY, LayerBase::LAYER_HELP}) {
        if (getLayer(type)) {
            hideLayer(type, 0.1f);
            return;
        }
    }
    GAMESTATE state = GameManager::getInstance()->getState();
    if (getPlayLayer() && state == GAMESTATE_PLAY) {
        showExitQuestion();
    } else if (getPlayLayer() && state == GAMESTATE_END) {
        exitFlow();
    } else {
        // In the menu the same key asks about quitting the program.
        showQuitQuestion();
    }
}

// --- screens ---

template <class T>
T* MainScene::addLayer(std::unique_ptr<T> layer, LayerBase::LAYERTYPE type, int z,
                       const std::function<void(T*)>& init) {
    if (!layer || type <= 0 || static_cast<size_t>(type) >= kSlots) return nullptr;
    // One screen per kind: asking for the options twice replaces the first screen and does not
    // stack a second on it.
    removeLayer(type);
    layer->setAnchorPoint({0, 0});
    // Size and position come before `init`, because the screens lay out their children from the
    // content size.
    layer->setContentSize(eng::stage().visibleSize());
    layer->setPosition(eng::stage().visibleOrigin());
    init(layer.get());
    T* raw = addChild(std::move(layer), z);
    // The slot is filled after `init`, so during its own initialization a screen is not yet found
    // by getLayer.
    _layers[static_cast<size_t>(type)] = raw;
    return raw;
}

void MainScene::removeLayer(LayerBase::LAYERTYPE type) {
    if (type <= 0 || static_cast<size_t>(type) >= kSlots) return;
    LayerBase*& slot = _layers[static_cast<size_t>(type)];
    if (!slot) return;
    // The parent owns the layer, so the slot is cleared right after and no later lookup can return
    // the removed screen.
    slot->removeFromParent();
    slot = nullptr;
    // A touch that began on the removed screen is dropped: its end must not reach a new screen of
    // the same kind.
    if (_touchOwner == type) _touchOwner = LayerBase::LAYER_NONE;
}

void MainScene::hideLayer(LayerBase::LAYERTYPE type, float d) {
    // The slot stays filled during the slide; the REMOVE event at its end empties it. A missing
    // layer is ignored.
    if (LayerBase* layer = getLayer(type)) layer->hideLayerToUp(d);
}

void MainScene::createPlayLayer() {
    addLayer<PlayLayer>(PlayLayer::create(), LayerBase::LAYER_PLAY, 0,
                        [](PlayLayer* l) { l->onInitialize(LayerBase::LAYER_PLAY); });
}

void MainScene::createHudLayer() {
    addLayer<HudLayer>(HudLayer::create(), LayerBase::LAYER_HUD, 0,
                       [](HudLayer* l) { l->onInitialize(LayerBase::LAYER_HUD); });
}

// Left without a slide here; showResultFlow brings it in.
void MainScene::createGameOverLayer() {
    addLayer<GameOverLayer>(GameOverLayer::create(), LayerBase::LAYER_GAMEOVER, kScreenZ,
                            [](GameOverLayer* l) { l->onInitialize(LayerBase::LAYER_GAMEOVER); });
}

void MainScene::createGameClearLayer() {
    addLayer<GameClearLayer>(GameClearLayer::create(), LayerBase::LAYER_GAMECLEAR, kScreenZ,
                             [](GameClearLayer* l) { l->onInitialize(LayerBase::LAYER_GAMECLEAR); });
}

void MainScene::createGameOptionLayer() {
    auto* l =
        addLayer<GameOptionLayer>(GameOptionLayer::create(), LayerBase::LAYER_GAMEOPTION, kScreenZ,
                                  [](GameOptionLayer* o) { o->onInitialize(LayerBase::LAYER_GAMEOPTION); });
    if (l) l->showLayerFromDown(0);
}

void MainScene::createMainOptionLayer() {
    auto* l =
        addLayer<MainOptionLayer>(MainOptionLayer::create(), LayerBase::LAYER_MAINOPTION, kScreenZ,
                                  [](MainOptionLayer* o) { o->onInitialize(LayerBase::LAYER_MAINOPTION); });
    if (l) l->showLayerFromDown(0);
}

void MainScene::createLevelUpLayer(int level) {
    int limit = RewardManager::getInstance()->getLimitLevel(GameManager::getInstance()->getCityType());
    // A level beyond the city's last gets no banner. The last level itself does, and its close
    // request is what clears the game.
    if (level > limit) return;
    auto* l = addLayer<LevelUpLayer>(
        LevelUpLayer::create(), LayerBase::LAYER_LEVELUP, kScreenZ,
        [level](LevelUpLayer* u) { u->onInitialize(LayerBase::LAYER_LEVELUP, level); });
    if (l) l->showLayerFromUp(0);
}

void MainScene::createGalleryLayer() {
    auto* l = addLayer<GalleryLayer>(GalleryLayer::create(), LayerBase::LAYER_GALLERY, kScreenZ,
                                     [](GalleryLayer* g) { g->onInitialize(LayerBase::LAYER_GALLERY); });
    if (l) l->showLayerFromRight(0);
}

void MainScene::createHelpLayer() {
    auto* l = addLayer<HelpLayer>(HelpLayer::create(), LayerBase::LAYER_HELP, kScreenZ,
                                  [](HelpLayer* h) { h->onInitialize(LayerBase::LAYER_HELP); });
    if (l) l->showLayerFromRight(0);
}

LayerBase* MainScene::getLayer(LayerBase::LAYERTYPE type) const {
    // The sign is tested before the cast, which would turn a negative type into a huge index.
    if (type <= 0 || static_cast<size_t>(type) >= kSlots) return nullptr;
    return _layers[static_cast<size_t>(type)];
}

// The order is that of kAllTypes and not the drawing order; empty slots are left out.
std::vector<LayerBase*> MainScene::getLayers() const {
    std::vector<LayerBase*> out;
    for (LayerBase::LAYERTYPE type : kAllTypes)
        if (LayerBase* l = getLayer(type)) out.push_back(l);
    return out;
}

const rules::GameRecord* MainScene::currentGameRecord() const {
    PlayLayer* play = getPlayLayer();
    BoardNode* board = play ? play->getBoardNode() : nullptr;
    // The pointer leads into the board's own game, so callers use it at once and do not store it.
    // It is null while there is no board.
    return board ? &board->getGame().record() : nullptr;
}

PlayLayer* MainScene::getPlayLayer() const {
    // The cast is unchecked. It holds because each slot is filled by the create method of its
    // kind, with the matching class; a new screen must keep to that pairing.
    return static_cast<PlayLayer*>(getLayer(LayerBase::LAYER_PLAY));
}
HudLayer* MainScene::getHudLayer() const {
    return static_cast<HudLayer*>(getLayer(LayerBase::LAYER_HUD));
}
MessageBoxLayer* MainScene::getMessageBoxLayer() const {
    return static_cast<MessageBoxLayer*>(getLayer(LayerBase::LAYER_MESSAGEBOX));
}
GameOverLayer* MainScene::getGameOverLayer() const {
    return static_cast<GameOverLayer*>(getLayer(LayerBase::LAYER_GAMEOVER));
}
GameClearLayer* MainScene::getGameClearLayer() const {
    return static_cast<GameClearLayer*>(getLayer(LayerBase::LAYER_GAMECLEAR));
}
GameOptionLayer* MainScene::getGameOptionLayer() const {
    return static_cast<GameOptionLayer*>(getLayer(LayerBase::LAYER_GAMEOPTION));
}
MainOptionLayer* MainScene::getMainOptionLayer() const {
    return static_cast<MainOptionLayer*>(getLayer(LayerBase::LAYER_MAINOPTION));
}
LevelUpLayer* MainScene::getLevelUpLayer() const {
    return static_cast<LevelUpLayer*>(getLayer(LayerBase::LAYER_LEVELUP));
}
GalleryLayer* MainScene::getGalleryLayer() const {
    return static_cast<GalleryLayer*>(getLayer(LayerBase::LAYER_GALLERY));
}
HelpLayer* MainScene::getHelpLayer() const {
    return static_cast<HelpLayer*>(getLayer(LayerBase::LAYER_HELP));
}
