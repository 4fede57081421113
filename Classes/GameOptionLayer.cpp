/*
 * Supplies the button lists and the closing event that fit the shared option screen to a running
 * game. A press on a text button comes back through runTextButton, which maps its id to an action.
 */
#include "GameOptionLayer.h"

#include "GameConstants.h"
#include "ServiceManager.h"
#include "TextButtonNode.h"

std::vector<int> GameOptionLayer::getTextButtonTypes() const {
    return {TextButtonNode::BUTTON_LEADERBOARD, TextButtonNode::BUTTON_MOREAPP, TextButtonNode::BUTTON_SHARE};
}

std::vector<int> GameOptionLayer::getTouchOrder() const {
    return {ID_CLOSE, ID_RATE, ID_LEADERBOARD, ID_MOREAPP, ID_SHARE, ID_SFX, ID_BGM};
}

std::vector<int> GameOptionLayer::getDelayedButtons() const {
    return {ID_SFX, ID_LEADERBOARD, ID_MOREAPP, ID_SHARE};
}

const char* GameOptionLayer::getCloseEvent() const {
    return Events::HIDE_GAME_OPTION;
}

// An id other than these three is ignored. moreApps comes from the base class, while the other two
// actions go straight to ServiceManager.
void GameOptionLayer::runTextButton(int id) {
    if (id == ID_LEADERBOARD)
        showLeaderboard();
    else if (id == ID_MOREAPP)
        moreApps();
    else if (id == ID_SHARE)
        shareGame();
}

void GameOptionLayer::showLeaderboard() {
    ServiceManager::getInstance()->showAllLeaderboards();
}

void GameOptionLayer::shareGame() {
    ServiceManager::getInstance()->shareApp();
}
