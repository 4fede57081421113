/*
 * Supplies the three buttons of a result screen and turns a button's type into a game event. The
 * screen changes nothing itself; it leaves the outcome to whoever listens.
 */
#include "GameClearLayer.h"

#include "ButtonBase.h"
#include "GameConstants.h"
#include "PopupButtonNode.h"

#include "engine/core/Stage.h"

std::vector<ResultLayer::ButtonSpec> GameClearLayer::getButtonSpecs() const {
    return {{PopupButtonNode::BUTTON_RETRY, DIRTYPE_LEFT},
            {PopupButtonNode::BUTTON_CONTINUE, DIRTYPE_RIGHT},
            {PopupButtonNode::BUTTON_CLOSE_ICON, DIRTYPE_UP}};
}

// Handles the types listed in getButtonSpecs; other values do nothing.
void GameClearLayer::runButton(int type) {
    if (type == PopupButtonNode::BUTTON_RETRY)
        retryGame();
    else if (type == PopupButtonNode::BUTTON_CONTINUE)
        continueGame();
    else if (type == PopupButtonNode::BUTTON_CLOSE_ICON)
        closeGameClear();
}

void GameClearLayer::retryGame() {
    eng::stage().events().post(Events::RESTART_GAME);
}

void GameClearLayer::continueGame() {
    // Unlike the other two events, this one carries a value, true.
    eng::stage().events().post(Events::HIDE_GAMECLEAR, true);
}

void GameClearLayer::closeGameClear() {
    eng::stage().events().post(Events::EXIT_GAME);
}
