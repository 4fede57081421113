#pragma once

// Input for tests that drive the whole main scene: the back key, and a press and release at the
// centre of a node's box through the scene's touch routing.

#include "MainScene.h"

#include <gtest/gtest.h>

inline void pressBack(MainScene* main) {
    eng::KeyEvent k;
    k.key = eng::Key::Back;
    main->onKeyReleased(k);
}

inline void tapNode(MainScene* main, const eng::Node* node) {
    eng::Rect b = node->boundingBox();
    eng::Touch t;
    t.location = node->parent()->convertToWorldSpace({b.midX(), b.midY()});
    ASSERT_TRUE(main->onTouchBegan(t));
    main->onTouchEnded(t);
}
