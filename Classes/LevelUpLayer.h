// The banner that announces a reached level: the level's tile number and the reward's description
// pop in across the top of the screen; six seconds later it asks to be closed and tells whether the
// level was the city's last.
#pragma once

#include "LayerBase.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>

class LevelUpLayer : public LayerBase {
public:
    static std::unique_ptr<LevelUpLayer> create() { return std::make_unique<LevelUpLayer>(); }

    // The content size must be set first.
    void onInitialize(LAYERTYPE type, int level);
    void onShowDone() override;
    void onHideDone() override;
    // Posts HIDE_LEVELUP, true at the city's last level.
    void closeWindow(float dt);

    virtual int getLevel() const { return _level; }
    virtual void setLevel(int level) { _level = level; }

    // 2^(level + 1) for levels 1 to 11, else 2.
    static int getLevelNumber(int level);
    // "text_levelup" with its first "{numbers}" replaced.
    static std::string getTitleText(const std::string& format, int number);
    // The description without its first "{line}" and the font size for a comment box of height boxH.
    static std::pair<std::string, float> getCommentText(std::string text, float boxH, bool korean);

    void createFrameNode();
    void createTitleNode(int level);
    void createCommentNode(int level);
    void showFrameNode();
    void showTitleNode();
    void showCommentNode();
    void removeFrameNode();
    void removeTitleNode();
    void removeCommentNode();

    eng::Sprite* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getFrameNode() const { return _frameNode; }
    eng::Label* getTitleNode() const { return _titleNode; }
    eng::Label* getCommentNode() const { return _commentNode; }

private:
    eng::Rect frameBox() const;

    int _level = 0;
    eng::Sprite* _overlayNode = nullptr;
    eng::Sprite* _frameNode = nullptr;
    eng::Label* _titleNode = nullptr;
    eng::Label* _commentNode = nullptr;
};
