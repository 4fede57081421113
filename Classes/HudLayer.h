// The heads-up display above the board: the menu's title with its aeroplane, and at the end of a
// game the no-more-moves or clear banner over a darkening overlay, which then hands over to the
// result screen. It takes no touches.
#pragma once

#include "LayerBase.h"

#include "engine/core/EventBus.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>

class HudLayer : public LayerBase {
public:
    static std::unique_ptr<HudLayer> create() { return std::make_unique<HudLayer>(); }

    // The content size must be set first.
    void onInitialize(LAYERTYPE type);
    void showTitle();
    void hideTitle();
    void showPlane();
    void idlePlane();
    void hidePlane();
    // Banner, then SHOW_GAMEOVER / SHOW_GAMECLEAR with the same object 2.7 s later.
    void showNoMoreMoves(const eng::EventObject& object);
    void showClearGame(const eng::EventObject& object);
    // Stops a running banner (or its timer, without the picture): no result screen follows it.
    void cancelBanners();
    bool onTouchBegin(const eng::Touch& /*touch*/) override { return false; }

    void createTitleNode();
    void createPlaneNode();
    void createOverlayNode();
    void createBannerNodes();
    void removeTitleNode();
    void removePlaneNode();
    void removeOverlayNode();
    void removeBannerNodes();

    eng::Sprite* getTitleNode() const { return _titleNode; }
    eng::Sprite* getPlaneNode() const { return _planeNode; }
    eng::Node* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getNoMoreMovesNode() const { return _noMoreMovesNode; }
    eng::Sprite* getClearNode() const { return _clearNode; }

private:
    float titleScale() const;
    float planeScale() const;
    eng::Vec2 planeRestPoint() const;
    static std::string bannerTimerKey(const char* eventName);
    void showBanner(eng::Sprite* banner, int sound, const char* eventName, const eng::EventObject& object);

    eng::Sprite* _titleNode = nullptr;
    eng::Sprite* _planeNode = nullptr;
    eng::Node* _overlayNode = nullptr;
    eng::Sprite* _noMoreMovesNode = nullptr;
    eng::Sprite* _clearNode = nullptr;
};
