// A board button drawn as the slanted face of a block: a base picture, its hover picture and an
// icon, hit by two triangles that cover the face rather than by its box.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Sprite.h"

#include <memory>

class FaceButton : public ButtonBase {
public:
    typedef int BUTTONTYPE;
    // What tells the kinds apart besides their pictures.
    struct Shape {
        Triangle face1, face2;      // the slanted face, in fractions of the content size
        bool pressHidesBase;        // the base fades out while the hover fades in
        eng::Vec2 pressedIconShift; // fractions of the content size the icon moves by; (0, 0): none
    };

    // The content width must be set first; the height follows the base picture.
    void initialize(BUTTONTYPE type);
    virtual BUTTONTYPE getType() const { return _type; }
    virtual void setType(BUTTONTYPE type) { _type = type; }

    virtual void createBaseNode(BUTTONTYPE type) = 0;
    virtual void createIconNode(BUTTONTYPE type) = 0;
    // Recomputes the two triangles from the content size.
    void updateRect();

    // Pressed: the hover picture fades in (and, by kind, the base out and the icon aside); released:
    // back again. Each part's running actions stop first; absent parts are skipped.
    void select() override;
    void unselect() override;

    bool isCollideButton(eng::Vec2 p) const override;
    // The first triangle's centroid, scaled like the box.
    eng::Vec2 getTapPoint() const override;

    void removeBaseNode();
    void removeIconNode();

    const Triangle& getTriangle1() const { return _triangle1; }
    const Triangle& getTriangle2() const { return _triangle2; }
    eng::Sprite* getBaseNode() const { return _baseNode; }
    eng::Sprite* getHoverNode() const { return _hoverNode; }
    eng::Sprite* getIconNode() const { return _iconNode; }

protected:
    explicit FaceButton(const Shape& shape) : _shape(shape) {}

    // The base picture scaled to the button's width (the button then takes its scaled size), anchored
    // at `anchor` and placed on the same fraction of the button, tinted `color`; above it the hover
    // picture placed the same way, transparent. Any earlier pair is removed first. A missing picture
    // is logged in the game's words; without a base there is no hover.
    void createFacePictures(const char* baseName, const char* hoverName, eng::Vec2 anchor,
                            eng::Color3B color);
    // The icon picture, or null (logged) when there is no name or no such file.
    static std::unique_ptr<eng::Sprite> loadIcon(const char* name);
    // Adds the placed icon above the base and the hover; a press moves it from where it is now.
    void addIcon(std::unique_ptr<eng::Sprite> icon);

    const Shape _shape;
    BUTTONTYPE _type = 0;
    eng::Vec2 _iconRest;
    Triangle _triangle1{};
    Triangle _triangle2{};
    eng::Sprite* _baseNode = nullptr;
    eng::Sprite* _hoverNode = nullptr;
    eng::Sprite* _iconNode = nullptr;
};
