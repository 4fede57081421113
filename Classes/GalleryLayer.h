// The gallery: one finished city per page with its score, the page number, arrows to page through
// and a close button; an empty-gallery picture and message when nothing is stored.
#pragma once

#include "LayerBase.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <memory>

class ArrowButtonNode;
class PopupButtonNode;

class GalleryLayer : public LayerBase {
public:
    // The button on which the current touch began; the same values identify the buttons in
    // getButtonInfos.
    enum : int {
        TOUCH_NONE = 0,
        TOUCH_CLOSE = 1,
        TOUCH_RIGHT = 2,
        TOUCH_LEFT = 3,
    };

    static std::unique_ptr<GalleryLayer> create() { return std::make_unique<GalleryLayer>(); }

    // The content size must be set first. Reloads the records from disk.
    void onInitialize(LAYERTYPE type);
    // Starts the opening sequence; until then the pieces made by this class stay hidden.
    void onShowDone() override;

    bool onTouchBegin(const eng::Touch& touch) override;
    void onTouchDrag(const eng::Touch& touch) override;
    void onTouchEnd(const eng::Touch& touch) override;
    std::vector<ButtonInfo> getButtonInfos() const override;

    void nextPage();
    void prevPage();
    // Shows whatever _currentPage says without changing it, so nextPage and prevPage set the page
    // first.
    void updatePage();
    void closeGallery();

    // The create methods first remove their earlier piece, so they can be called again.
    // createFrameNode has to precede the others, which read _frameRect.
    void createFrameNode();
    void createButtonNode();
    void createEmptyNodes();
    void createSnapShotNode();
    void createScoreNode();
    void createPageNode();
    void createArrowNodes();
    void removeFrameNode();
    void removeButtonNode();
    void removeEmptyNodes();
    void removeSnapShotNode();
    void removeScoreNode();
    void removePageNode();
    void removeArrowNodes();
    void showFrameNode();
    void showButtonNode();
    void showElements();

    int getRecordCount() const { return _recordCount; }
    int getCurrentPage() const { return _currentPage; }
    int getTouchState() const { return _touchState; }
    eng::Sprite* getFrameNode() const { return _frameNode; }
    PopupButtonNode* getCloseButton() const { return _closeButton; }
    // Null when the gallery is empty, or when the page's record or picture file cannot be loaded.
    eng::Sprite* getSnapShotNode() const { return _snapShotNode; }
    eng::Label* getScoreNode() const { return _scoreNode; }
    eng::Label* getPageNode() const { return _pageNode; }
    // Both arrows are null with fewer than two records.
    ArrowButtonNode* getLeftArrow() const { return _leftArrow; }
    ArrowButtonNode* getRightArrow() const { return _rightArrow; }
    eng::Sprite* getEmptyNode() const { return _emptyNode; }
    eng::Label* getEmptyLabel() const { return _emptyLabel; }

private:
    std::string pageText() const;

    int _touchState = TOUCH_NONE;
    // Taken once in onInitialize; paging wraps within 1 to this count.
    int _recordCount = 0;
    int _currentPage = 1;
    // The frame's box in the layer's coordinates, the basis for placing the other pieces.
    eng::Rect _frameRect;
    // The node pointers here do not own: the nodes are handed to the layer as children, and null
    // means the piece is absent.
    eng::Sprite* _overlayNode = nullptr;
    eng::Sprite* _frameNode = nullptr;
    PopupButtonNode* _closeButton = nullptr;
    eng::Sprite* _snapShotNode = nullptr;
    eng::Label* _scoreNode = nullptr;
    eng::Label* _pageNode = nullptr;
    ArrowButtonNode* _leftArrow = nullptr;
    ArrowButtonNode* _rightArrow = nullptr;
    eng::Sprite* _emptyNode = nullptr;
    eng::Label* _emptyLabel = nullptr;
};
