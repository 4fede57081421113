/*
 * Turns a key press into the drag it stands for, lets the swipe rule of SwipeTracker name the
 * direction, and swipes the board if the same gates are open that a finger would have to pass.
 * Keys and touches thus share one rule. The listener's id and its stage live in file-level
 * variables, so installing again on one stage does not make a press swipe twice.
 */
#include "KeyboardControl.h"

#include "BoardNode.h"
#include "LayerBase.h"
#include "MainScene.h"

#include "engine/core/Stage.h"

namespace {

// The id is kept with the stage that gave it; after a change of stage it is not used to remove
// anything from the new one.
eng::Stage* gStage = nullptr;
int gListener = 0;

// The drag a key stands for, in design units (y up), before the swipe rule reads it.
eng::Vec2 dragForKey(const eng::KeyEvent& key) {
    // The drag is just as long as the threshold, so the keys depend on directionOf accepting that
    // length.
    constexpr float d = SwipeTracker::kThreshold;
    switch (key.key) {
    case eng::Key::Left:
        return {-d, 0};
    case eng::Key::Right:
        return {d, 0};
    case eng::Key::Up:
        return {0, d};
    case eng::Key::Down:
        return {0, -d};
    case eng::Key::Letter:
        switch (key.letter) {
        case 'a':
        case 'h':
            return {-d, 0};
        case 'd':
        case 'l':
            return {d, 0};
        case 'w':
        case 'k':
            return {0, d};
        case 's':
        case 'j':
            return {0, -d};
        default:
            return {};
        }
    default:
        return {};
    }
}

} // namespace

void KeyboardControl::install() {
    eng::Stage& stage = eng::stage();
    if (gStage == &stage && gListener) stage.removeListener(gListener);
    eng::KeyListener listener;
    listener.onPressed = [](const eng::KeyEvent& key) {
        // The scene is looked up at each press, so the listener holds no pointer that a change of
        // scene could leave dangling.
        if (auto* scene = dynamic_cast<MainScene*>(eng::stage().scene())) onKeyPressed(*scene, key);
    };
    gStage = &stage;
    gListener = stage.addKeyListener(std::move(listener));
}

KeyboardControl::Direction KeyboardControl::directionForKey(const eng::KeyEvent& key) {
    if (key.modifiers != 0 || key.repeat) return Direction::None;
    return SwipeTracker::directionOf(dragForKey(key));
}

bool KeyboardControl::boardTakesSwipe(const MainScene& scene) {
    // One touch at a time: a drag could not begin while another is under way.
    if (eng::stage().touchInProgress()) return false;
    for (const LayerBase* layer : scene.getLayers()) {
        LayerBase::LAYERTYPE type = layer->getLayerType();
        // The touch routing asks only these; the level-up screen lets touches through.
        bool asked =
            type != LayerBase::LAYER_PLAY && type != LayerBase::LAYER_HUD && type != LayerBase::LAYER_LEVELUP;
        if (asked && layer->getDisplay()) return false;
    }
    const PlayLayer* play = scene.getPlayLayer();
    const BoardNode* board = play ? play->getBoardNode() : nullptr;
    return board && board->acceptsMoves();
}

bool KeyboardControl::onKeyPressed(MainScene& scene, const eng::KeyEvent& key) {
    Direction dir = directionForKey(key);
    if (dir == Direction::None || !boardTakesSwipe(scene)) return false;
    // Neither pointer can be null here: boardTakesSwipe has just refused a scene without a play
    // layer or board.
    BoardNode* board = scene.getPlayLayer()->getBoardNode();
    switch (dir) {
    case Direction::Left:
        board->swipeLeft();
        break;
    case Direction::Right:
        board->swipeRight();
        break;
    case Direction::Up:
        board->swipeUp();
        break;
    case Direction::Down:
        board->swipeDown();
        break;
    case Direction::None:
        break;
    }
    return true;
}
