/*
 * Supplies what the menu's option screen has of its own: the button lists it hands to the shared
 * option code, the event that closes it and the action behind each of its two text buttons.
 */
#include "MainOptionLayer.h"

#include "GameConstants.h"
#include "TextButtonNode.h"

#include "engine/core/Stage.h"

std::vector<int> MainOptionLayer::getTextButtonTypes() const {
    return {TextButtonNode::BUTTON_MOREAPP, TextButtonNode::BUTTON_HELP};
}

std::vector<int> MainOptionLayer::getTouchOrder() const {
    return {ID_CLOSE, ID_MOREAPP, ID_HELP, ID_RATE, ID_SFX, ID_BGM};
}

std::vector<int> MainOptionLayer::getDelayedButtons() const {
    return {ID_MOREAPP, ID_HELP, ID_SFX, ID_BGM};
}

const char* MainOptionLayer::getCloseEvent() const {
    return Events::HIDE_MAIN_OPTION;
}

void MainOptionLayer::runTextButton(int id) {
    // An id other than these two has no effect.
    if (id == ID_MOREAPP)
        moreApps();
    else if (id == ID_HELP)
        showHelp();
}

void MainOptionLayer::showHelp() {
    eng::stage().events().post(Events::SHOW_HELP);
}
