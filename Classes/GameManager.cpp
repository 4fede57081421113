/*
 * Creates the shared instance on the first getInstance call and fills its language flag and aspect
 * ratio from the platform and stage.
 */
#include "GameManager.h"

#include "engine/core/Stage.h"
#include "engine/platform/Platform.h"

GameManager* GameManager::getInstance() {
    static GameManager instance;
    return &instance;
}

void GameManager::initManager() {
    _korean = eng::platform().device().isKorean();
    eng::Size frame = eng::stage().frameSize();
    // A frame without width gives 1 instead of dividing by zero; 1080 by 1920 gives about 1.78.
    _aspectRatio = frame.width > 0 ? frame.height / frame.width : 1.0f;
}
