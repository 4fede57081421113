// A full-screen layer of the game: knows its kind and whether it is displayed, slides in from or out
// to any screen edge, and asks the main scene to remove it (its REMOVE event) when a slide-out ends.
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LayerBase : public eng::Node {
public:
    typedef int LAYERTYPE;
    enum : int {
        LAYER_NONE = 0,
        LAYER_PLAY = 2,
        LAYER_HUD = 3,
        LAYER_GAMEOVER = 4,
        LAYER_GAMECLEAR = 5,
        LAYER_GAMEOPTION = 6,
        LAYER_MAINOPTION = 7,
        LAYER_LEVELUP = 10,
        LAYER_GALLERY = 11,
        LAYER_HELP = 12,
        LAYER_MESSAGEBOX = 13,
    };

    // A button of the screen as the state report shows it: its id, its box and a point that
    // presses it, both in world (design) coordinates.
    struct ButtonInfo {
        int id = 0;
        eng::Rect box;
        eng::Vec2 tap;
    };

    // Captures the home rect (visible origin and size).
    LayerBase();

    virtual void onShowDone() {}
    // Not displayed any more; posts the REMOVE event of the layer's type.
    virtual void onHideDone();
    virtual LAYERTYPE getLayerType() const { return _layerType; }
    virtual void setLayerType(LAYERTYPE type) { _layerType = type; }
    virtual bool getDisplay() const { return _display; }
    virtual void setDisplay(bool display) { _display = display; }

    // Slides; d is the duration in seconds. A new slide replaces one still running.
    void showLayerFromLeft(float d);
    void showLayerFromRight(float d);
    void showLayerFromUp(float d);
    void showLayerFromDown(float d);
    void hideLayerToLeft(float d);
    void hideLayerToRight(float d);
    void hideLayerToUp(float d);
    void hideLayerToDown(float d);

    // Touches in world (design) coordinates; true when the screen takes the touch.
    virtual bool onTouchBegin(const eng::Touch& /*touch*/) { return false; }
    virtual void onTouchDrag(const eng::Touch& /*touch*/) {}
    virtual void onTouchEnd(const eng::Touch& /*touch*/) {}

    // The screen's visible buttons, for the state report.
    virtual std::vector<ButtonInfo> getButtonInfos() const { return {}; }

    eng::Rect getHomeRect() const { return _homeRect; }
    // The REMOVE event of a layer type; null for a type without one.
    static const char* getRemoveEventName(LAYERTYPE type);

    // A picture, or null with the game's log line when the file is missing.
    static std::unique_ptr<eng::Sprite> createPicture(const std::string& name);
    static std::unique_ptr<eng::Sprite> createNineSlicePicture(const std::string& name);
    // A hidden picture lets go of its pixels, so that they and their atlas page can go while other screens
    // show; taken back (decoded on the picture loader's workers) ahead of showing again.
    static void letPictureGo(eng::Sprite* sprite);
    static void takePictureBack(eng::Sprite* sprite, const std::string& name);

protected:
    // The touch point in this layer's coordinates.
    eng::Vec2 toLayerSpace(const eng::Touch& touch) const { return touch.location - position(); }
    // Box of a child in world coordinates, for getButtonInfos.
    static ButtonInfo buttonInfo(int id, const eng::Node* button);

    // The pop-ups' orange nine-slice frame of `frameSize` centred on the layer (hidden), and the
    // dimming overlay of the layer's width and `overlayHeight` behind it. Either may come back null.
    void createPopupFrame(eng::Size frameSize, float overlayHeight, eng::Sprite*& frame,
                          eng::Sprite*& overlay);
    // The pop-ups' entrance of their frame: overlay grows in 0.3 s; the frame waits 0.15 s and springs
    // in over 0.5 s, then `done` runs (at once without a frame).
    void showPopupFrame(eng::Sprite* frame, eng::Sprite* overlay, std::function<void()> done);
    // Removes an owned child and forgets it.
    template <class T> static void removeNode(T*& node) {
        if (!node) return;
        node->removeFromParent();
        node = nullptr;
    }
    // Vertical scale 0 and visible, then after `delay` back to `to` over `duration`.
    static void popVertically(eng::Node* node, double delay, double duration, float to = 1);

private:
    void runSlide(eng::Vec2 from, eng::Vec2 to, float d, bool show);

    LAYERTYPE _layerType = LAYER_NONE;
    bool _display = false;
    eng::Rect _homeRect;
};
