// The play screen: holds the board (and through it the city) and the title cloud, places the board
// by the screen's aspect ratio, and turns the touches routed to it into board touches and swipes.
#pragma once

#include "LayerBase.h"
#include "SavedGame.h"

#include "engine/core/Math.h"

#include <cmath>
#include <memory>

class BoardNode;
class TitleCloudNode;

// One swipe per touch: as soon as the finger has travelled 30 units along either axis from where it
// began, in the direction of the larger component (equal components count as vertical; y grows up).
class SwipeTracker {
public:
    enum class Direction { None, Left, Right, Up, Down };
    static constexpr float kThreshold = 30;

    static Direction directionOf(eng::Vec2 d) {
        if (std::fabs(d.x) < kThreshold && std::fabs(d.y) < kThreshold) return Direction::None;
        if (std::fabs(d.x) > std::fabs(d.y)) return d.x < 0 ? Direction::Left : Direction::Right;
        return d.y < 0 ? Direction::Down : Direction::Up;
    }

    // A touch began at p; a touch that has swiped keeps its start until it ends.
    void begin(eng::Vec2 p) {
        if (!_swiped) _start = p;
    }
    // The swipe this move produces, if any.
    Direction drag(eng::Vec2 p) {
        if (_swiped) return Direction::None;
        Direction dir = directionOf(p - _start);
        if (dir != Direction::None) _swiped = true;
        return dir;
    }
    void end() {
        _start = {};
        _swiped = false;
    }
    bool swiped() const { return _swiped; }
    eng::Vec2 start() const { return _start; }

private:
    eng::Vec2 _start;
    bool _swiped = false;
};

class PlayLayer : public LayerBase {
public:
    typedef int SELECTNODE;
    enum : int {
        SELECT_NONE = 0,
        SELECT_BOARD = 1,
    };

    // The board's square side and lower-left corner for a layer of size `layer` and aspect ratio r.
    struct BoardPlacement {
        float side;
        eng::Vec2 origin;
    };
    static BoardPlacement getBoardPlacement(float r, eng::Size layer) {
        float s = 0.85f, fx = 0.9f, fy = 0.625f;
        if (r <= 1.34f) {
            s = 0.7f, fx = 0.75f;
        } else if (r <= 1.5f) {
            fy = 0.725f;
        }
        float side = s * layer.width;
        return {side, {(layer.width - side) * fx, (layer.height - side) * fy}};
    }

    static std::unique_ptr<PlayLayer> create() { return std::make_unique<PlayLayer>(); }

    // The content size must be set first.
    void onInitialize(LAYERTYPE type);
    void onShowDone() override;
    void onHideDone() override;

    void showMainMenu();
    void showGame();
    // A saved game back on the board, with no new tiles.
    void resumeGame(const SavedGame& game);
    void update(float dt) override;
    void clearGame();
    void sendGameResult();
    void spawnRewardItem(int level);

    bool onTouchBegin(const eng::Touch& touch) override;
    void onTouchDrag(const eng::Touch& touch) override;
    void onTouchEnd(const eng::Touch& touch) override;
    std::vector<ButtonInfo> getButtonInfos() const override;

    virtual SELECTNODE getSelectNode() const { return _selectNode; }
    virtual void setSelectNode(SELECTNODE node) { _selectNode = node; }

    void createBoardNode();
    void removeBoardNode();
    void createTitleCloudNode();
    void removeTitleCloudNode();
    BoardNode* getBoardNode() const { return _boardNode; }
    TitleCloudNode* getTitleCloudNode() const { return _titleCloudNode; }
    const SwipeTracker& getSwipeTracker() const { return _swipe; }

private:
    SELECTNODE _selectNode = SELECT_NONE;
    SwipeTracker _swipe;
    BoardNode* _boardNode = nullptr;
    TitleCloudNode* _titleCloudNode = nullptr;
};
