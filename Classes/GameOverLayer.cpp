/*
 * Gives the result screen its two buttons and turns a press on either into a stage event, so this
 * layer neither restarts the game nor hides itself.
 */
#include "GameOverLayer.h"

#include "ButtonBase.h"
#include "GameConstants.h"
#include "PopupButtonNode.h"

#include "engine/core/Stage.h"

std::vector<ResultLayer::ButtonSpec> GameOverLayer::getButtonSpecs() const {
    return {{PopupButtonNode::BUTTON_RETRY, DIRTYPE_DOWN}, {PopupButtonNode::BUTTON_CLOSE_ICON, DIRTYPE_UP}};
}

// The types must match those listed in getButtonSpecs; any other type does nothing.
void GameOverLayer::runButton(int type) {
    if (type == PopupButtonNode::BUTTON_RETRY)
        retryGame();
    else if (type == PopupButtonNode::BUTTON_CLOSE_ICON)
        closeGameOver();
}

void GameOverLayer::retryGame() {
    eng::stage().events().post(Events::RESTART_GAME);
}

void GameOverLayer::closeGameOver() {
    eng::stage().events().post(Events::HIDE_GAMEOVER, true);
}
