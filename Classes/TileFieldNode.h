// One square the board shows: a play or base cell, a numbered tile, or the level badge.
#pragma once

#include "engine/core/Label.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>

typedef int TileFieldType;
enum : int {
    TILEFIELD_BASE = 0,
    TILEFIELD_PLAY = 1,
    TILEFIELD_TILE = 2,
    TILEFIELD_LEVEL = 3,
};

class TileFieldNode : public eng::Node {
public:
    static std::unique_ptr<TileFieldNode> create() { return std::make_unique<TileFieldNode>(); }

    void initialize(TileFieldType type, int value);
    void createFieldNode(TileFieldType type, int value);
    void removeFieldNode();
    void createNumberNode(int value);
    void removeNumberNode();
    // Shows a new value with a pop of the label and the value's colour.
    void updateNumber(int value);
    static eng::Color3B getTypeColor(int value);
    // The face picture of a field type, null for none.
    static const char* getFieldPicture(TileFieldType type);
    // The number's colour on a tile of that value: a deep shade of the tile's own colour, which stays
    // readable on every tile (white on the pale tiles was not).
    static eng::Color3B getNumberColor(int value);

    virtual TileFieldType getType() const { return _type; }
    virtual void setType(TileFieldType type) { _type = type; }
    virtual bool getPlayArea() const { return _playArea; }
    virtual void setPlayArea(bool playArea) { _playArea = playArea; }
    virtual int getSlotNumber() const { return _slotNumber; }
    virtual void setSlotNumber(int number) { _slotNumber = number; }
    virtual int getSlotX() const { return _slotX; }
    virtual void setSlotX(int x) { _slotX = x; }
    virtual int getSlotY() const { return _slotY; }
    virtual void setSlotY(int y) { _slotY = y; }
    virtual int getTargetSlotX() const { return _targetSlotX; }
    virtual void setTargetSlotX(int x) { _targetSlotX = x; }
    virtual int getTargetSlotY() const { return _targetSlotY; }
    virtual void setTargetSlotY(int y) { _targetSlotY = y; }
    virtual int getNewNumber() const { return _newNumber; }
    virtual void setNewNumber(int number) { _newNumber = number; }
    virtual bool getMerged() const { return _merged; }
    virtual void setMerged(bool merged) { _merged = merged; }

    eng::Sprite* getFieldNode() const { return _fieldNode; }
    eng::Label* getNumberNode() const { return _numberNode; }

private:
    TileFieldType _type = TILEFIELD_BASE;
    bool _playArea = false;
    int _slotNumber = 0;
    int _slotX = -1;
    int _slotY = -1;
    int _targetSlotX = 0;
    int _targetSlotY = 0;
    int _newNumber = 0;
    bool _merged = false;

    eng::Sprite* _fieldNode = nullptr;
    eng::Label* _numberNode = nullptr;
};
