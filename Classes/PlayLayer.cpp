/*
 * Connects the play screen's state changes and touches to the board. Setup creates the title cloud
 * and the board, and the menu entrance waits until the needed pictures are ready. Starting or
 * resuming a game turns on per-frame updates and hides the cloud; returning to the menu undoes
 * both. A touch feeds the swipe tracker whether or not the board accepts it, while plain drags and
 * releases reach the board only after it has accepted the touch.
 */
#include "PlayLayer.h"

#include "BoardNode.h"
#include "ButtonBase.h"
#include "GameManager.h"
#include "TitleCloudNode.h"

#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"

void PlayLayer::onInitialize(LAYERTYPE type) {
    setLayerType(type);
    createTitleCloudNode();
    createBoardNode();
}

void PlayLayer::createTitleCloudNode() {
    removeTitleCloudNode();
    auto cloud = TitleCloudNode::create();
    cloud->setAnchorPoint({0, 0});
    cloud->setPosition(0, 0);
    cloud->setContentSize(contentSize());
    cloud->initialize();
    // The negative order draws the cloud behind the board, which is added at the default order.
    _titleCloudNode = addChild(std::move(cloud), -1);
}

void PlayLayer::removeTitleCloudNode() {
    if (!_titleCloudNode) return;
    _titleCloudNode->removeFromParent();
    _titleCloudNode = nullptr;
}

void PlayLayer::createBoardNode() {
    removeBoardNode();
    // For a 640 by 960 layer at ratio 1.5 the side is 544 and the origin is (86.4, 301.6), from
    // 0.9 and 0.725 of the free space.
    BoardPlacement place = getBoardPlacement(GameManager::getInstance()->getAspectRatio(), contentSize());
    auto board = BoardNode::create();
    board->setAnchorPoint({0, 0});
    board->setContentSize({place.side, place.side});
    board->setPosition(place.origin);
    board->initialize();
    _boardNode = addChild(std::move(board));
}

void PlayLayer::removeBoardNode() {
    if (!_boardNode) return;
    _boardNode->removeFromParent();
    _boardNode = nullptr;
}

void PlayLayer::onShowDone() {
    LayerBase::onShowDone();
    if (!_boardNode) return;
    // The menu comes in once what its entrance shows is on the GPU, so that no frame of it sends
    // megapixels: until then the first frame's background stays, then the entrance plays whole.
    std::vector<std::shared_ptr<eng::Texture>> pictures = _boardNode->loadMenuPictures();
    // Collecting from the parent, when there is one, brings in pictures outside this layer too.
    eng::collectPictures(parent() ? *parent() : *this, pictures);
    eng::whenPicturesReady(*this, std::move(pictures), [this] {
        // The wait may outlast the board, so the pointer is checked again when the pictures are
        // ready.
        if (_boardNode) _boardNode->showNodes();
    });
}

void PlayLayer::onHideDone() {
    LayerBase::onHideDone();
}

void PlayLayer::showMainMenu() {
    // Updates serve only to pass time to the board, so it gets none from here while the menu is
    // up.
    unscheduleUpdate();
    if (_boardNode) _boardNode->startMenu();
    if (_titleCloudNode) _titleCloudNode->showCloud();
}

void PlayLayer::showGame() {
    scheduleUpdate();
    if (_boardNode) _boardNode->startGame();
    if (_titleCloudNode) _titleCloudNode->hideCloud();
}

void PlayLayer::resumeGame(const SavedGame& game) {
    scheduleUpdate();
    if (_boardNode) _boardNode->resumeGame(game);
    if (_titleCloudNode) _titleCloudNode->hideCloud();
}

void PlayLayer::update(float dt) {
    if (_boardNode) _boardNode->update(dt);
}

void PlayLayer::clearGame() {
    if (_boardNode) _boardNode->clearGame();
}

void PlayLayer::sendGameResult() {
    if (_boardNode) _boardNode->sendGameResult();
}

void PlayLayer::spawnRewardItem(int level) {
    if (_boardNode) _boardNode->spawnRewardItem(level);
}

bool PlayLayer::onTouchBegin(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    _swipe.begin(p);
    if (_boardNode && _boardNode->touchBegin(p)) {
        setSelectNode(SELECT_BOARD);
        return true;
    }
    return false;
}

void PlayLayer::onTouchDrag(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    if (_boardNode) {
        // At most one swipe comes out of a touch. From (100, 100) to (135, 90) the offset is (35,
        // -10), which gives Right; later moves give None until the touch ends.
        switch (_swipe.drag(p)) {
        case SwipeTracker::Direction::Left:
            _boardNode->swipeLeft();
            break;
        case SwipeTracker::Direction::Right:
            _boardNode->swipeRight();
            break;
        case SwipeTracker::Direction::Up:
            _boardNode->swipeUp();
            break;
        case SwipeTracker::Direction::Down:
            _boardNode->swipeDown();
            break;
        case SwipeTracker::Direction::None:
            break;
        }
    }
    // A swipe may end the game and take the board's buttons away; the board copes with that.
    if (getSelectNode() == SELECT_BOARD && _boardNode) _boardNode->touchDrag(p);
}

void PlayLayer::onTouchEnd(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    // The board must get its release before the selection is cleared, as the selection decides
    // whether it is told.
    if (getSelectNode() == SELECT_BOARD && _boardNode) _boardNode->touchEnd(p);
    setSelectNode(SELECT_NONE);
    // Without this reset the tracker would stay in its swiped state and ignore all later swipes.
    _swipe.end();
}

std::vector<LayerBase::ButtonInfo> PlayLayer::getButtonInfos() const {
    std::vector<ButtonInfo> infos;
    if (!_boardNode) return infos;
    for (auto& [id, button] : _boardNode->getButtons())
        if (button && button->isVisible()) infos.push_back(buttonInfo(id, button));
    return infos;
}
