// The game's only scene and the hub through which every screen talks: it observes the game's
// events, creates, shows, hides and removes the screens, keeps the game state in step, and routes
// touches and the back key to the screen in front.
#pragma once

#include "LayerBase.h"
#include "SavedGame.h"

#include "engine/core/EventBus.h"
#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PlayLayer;
class HudLayer;
class MessageBoxLayer;
class GameOverLayer;
class GameClearLayer;
class GameOptionLayer;
class MainOptionLayer;
class LevelUpLayer;
class GalleryLayer;
class HelpLayer;

namespace rules {
struct GameRecord;
}

class MainScene : public eng::Node {
public:
    static std::unique_ptr<MainScene> create();
    ~MainScene() override;

    // Background, overlay, play layer and display, input listeners, sign-in and music.
    void initialize();
    void onEnter() override;
    void onExit() override;

    // --- routing (the listeners call these) ---
    bool onTouchBegan(const eng::Touch& touch);
    void onTouchMoved(const eng::Touch& touch);
    void onTouchEnded(const eng::Touch& touch);
    void onKeyReleased(const eng::KeyEvent& key);

    // --- flows ---
    void showMainFlow();
    void showGameFlow();
    // The game saved by an earlier run, back as it was; an ended one runs its end again.
    void resumeGameFlow(const SavedGame& game);
    // Keeps the game in progress on disk (nothing while tiles are moving, nor for a game that was
    // left or whose result is recorded).
    void saveGame();
    void showResultFlow(bool clear);
    void restartFlow();
    void exitFlow();
    void showExitQuestion();
    void showRestartQuestion();
    void showQuitQuestion();
    void showMessageBox(const std::string& text, std::function<void()> first);
    void closeMessageBox();

    // --- screens ---
    // The screens present, in routing order.
    std::vector<LayerBase*> getLayers() const;
    LayerBase* getLayer(LayerBase::LAYERTYPE type) const;
    PlayLayer* getPlayLayer() const;
    HudLayer* getHudLayer() const;
    MessageBoxLayer* getMessageBoxLayer() const;
    GameOverLayer* getGameOverLayer() const;
    GameClearLayer* getGameClearLayer() const;
    GameOptionLayer* getGameOptionLayer() const;
    MainOptionLayer* getMainOptionLayer() const;
    LevelUpLayer* getLevelUpLayer() const;
    GalleryLayer* getGalleryLayer() const;
    HelpLayer* getHelpLayer() const;
    eng::Node* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getBackgroundNode() const { return _backgroundNode; }
    LayerBase::LAYERTYPE getTouchOwner() const { return _touchOwner; }

    void removeLayer(LayerBase::LAYERTYPE type);

private:
    static constexpr size_t kSlots = 14;

    void registerEvents();
    void onEvent(const std::string& name, const eng::Event& e);
    // The record of the game on the board, or null without a board.
    const rules::GameRecord* currentGameRecord() const;
    // Sizes a new screen to the visible area at the visible origin, replacing the old one of its kind.
    template <class T>
    T* addLayer(std::unique_ptr<T> layer, LayerBase::LAYERTYPE type, int z,
                const std::function<void(T*)>& init);
    void createPlayLayer();
    void createHudLayer();
    void createGameOverLayer();
    void createGameClearLayer();
    void createGameOptionLayer();
    void createMainOptionLayer();
    void createLevelUpLayer(int level);
    void createGalleryLayer();
    void createHelpLayer();
    void hideLayer(LayerBase::LAYERTYPE type, float d);
    void endGame(bool clear, const eng::EventObject& object);
    void continueGame();
    // Gives a finished game its gallery record (or brings it up to date) while its city still stands.
    void keepFinishedGame();
    void hideGameOver(const eng::EventObject& object);
    void hideGameClear(const eng::EventObject& object);
    void fadeOverlay(uint8_t opacity);

    // The game on the board, from its start to the next menu: deferred work checks `id`, and its end
    // has to reach the gallery once.
    struct GameRun {
        int id = 0;            // new for every game and every menu, unique in the process
        bool finished = false; // ended or cleared: it belongs in the gallery
        bool cleared = false;  // its clear banner and screen have shown
        bool kept = false;     // its gallery record holds what it is now
        // Which end it is showing, banner to result screen (Playing: none).
        SavedGame::Phase ending = SavedGame::Playing;
    };
    void startRun();

    GameRun _game;
    std::array<LayerBase*, kSlots> _layers{};
    LayerBase::LAYERTYPE _touchOwner = LayerBase::LAYER_NONE;
    eng::Node* _overlayNode = nullptr;
    eng::Sprite* _backgroundNode = nullptr;
    int _touchListener = 0;
    int _keyListener = 0;
    // Lets deferred work find out whether the scene is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
