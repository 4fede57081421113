/*
 * Draws one board square as a picture plus a skewed number, both sized from the node's content
 * size, which must be set before initialize. The number drives the look: it selects the tile
 * colour, the darker label colour and the font size. updateNumber changes these on the existing
 * nodes, so a merge does not need new ones.
 */
#include "TileFieldNode.h"

#include "GameConstants.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <string>

namespace {

// Steps the font down as the value grows. With h = 100, 64 gives 50, 128 gives 45 and 2048 gives
// 30; 16384 has five digits and gives 30 * 4 / 5 = 24. A badge takes 0.7 of the result.
float labelSize(int value, float h, bool badge) {
    float size = value > 1000 ? h * 0.3f : value > 100 ? h * 0.45f : h * 0.5f;
    // Four digits fill the face; a longer number shrinks to the same width instead of running off it.
    size_t digits = std::to_string(value).size();
    if (digits > 4) size *= 4.0f / static_cast<float>(digits);
    return badge ? size * 0.7f : size;
}

} // namespace

const char* TileFieldNode::getFieldPicture(TileFieldType type) {
    switch (type) {
    case TILEFIELD_BASE:
        return "fields/tile_field_base.png";
    case TILEFIELD_PLAY:
        return "fields/tile_field_play.png";
    case TILEFIELD_TILE:
        return "fields/tile_field_board.png";
    case TILEFIELD_LEVEL:
        return "fields/tile_field_board_r.png";
    default:
        return nullptr;
    }
}

void TileFieldNode::initialize(TileFieldType type, int value) {
    // Set before the nodes are built, because createNumberNode reads _type to choose between the
    // badge and tile layouts.
    _type = type;
    _slotNumber = value;
    createFieldNode(type, value);
    createNumberNode(value);
}

// Does not remove an earlier picture, so call removeFieldNode first when rebuilding; otherwise the
// old sprite stays a child that _fieldNode no longer points to.
void TileFieldNode::createFieldNode(TileFieldType type, int value) {
    const char* picture = getFieldPicture(type);
    if (!picture) return;
    if (!eng::files().isResourceFile(picture)) {
        eng::warnf("Could not found file : %s", picture);
        return;
    }
    auto sprite = eng::Sprite::create(picture);
    if (!sprite) return;
    eng::Size cs = contentSize();
    // The anchor decides which way the double-width picture extends. In a cell 100 wide, a centred
    // anchor at x = 100 covers 0 to 200, while the badge's right-hand anchor covers -100 to 100.
    sprite->setAnchorPoint(type == TILEFIELD_LEVEL ? eng::Vec2(1, 0.5f) : eng::Vec2(0.5f, 0.5f));
    // Pictures are twice the cell wide: the slab's face continues to the right of the cell.
    sprite->setScale(2 * cs.width / sprite->contentSize().width);
    sprite->setPosition(cs.width, 0.5f * cs.height);
    // Relies on the order of the enum: tiles and the badge are tinted by value, base and play
    // cells keep the picture's own colours.
    if (type >= TILEFIELD_TILE) sprite->setColor(getTypeColor(value));
    _fieldNode = addChild(std::move(sprite));
}

void TileFieldNode::removeFieldNode() {
    if (!_fieldNode) return;
    _fieldNode->stopAllActions();
    _fieldNode->removeFromParent();
    _fieldNode = nullptr;
}

void TileFieldNode::createNumberNode(int value) {
    eng::Size cs = contentSize();
    // Play spawns 2 and 4 at the plain size; a tile made with a larger value (a board laid out or
    // restored) takes that value's size at once, so long numbers fit from the start.
    float size = value > 100 ? labelSize(value, cs.height, _type == TILEFIELD_LEVEL) : cs.height * 0.5f;
    auto label = eng::Label::create(std::to_string(value), kFontBold, size, cs);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setTextColor(getNumberColor(value));
    // The badge's face leans the opposite way from a tile's, hence the mirrored skew and its own
    // centre.
    if (_type == TILEFIELD_LEVEL) {
        label->setPosition(0.4f * cs.width, 0.65f * cs.height);
        label->setSkewY(-25);
    } else {
        label->setPosition(0.675f * cs.width, 0.7f * cs.height);
        label->setSkewY(25);
    }
    _numberNode = addChild(std::move(label));
}

void TileFieldNode::removeNumberNode() {
    if (!_numberNode) return;
    _numberNode->removeFromParent();
    _numberNode = nullptr;
}

void TileFieldNode::updateNumber(int value) {
    // An unchanged value returns early, so the label does not pop again.
    if (value == _slotNumber) return;
    _slotNumber = value;
    if (_numberNode) {
        _numberNode->setFontSize(labelSize(value, contentSize().height, _type == TILEFIELD_LEVEL));
        _numberNode->setString(std::to_string(value));
        _numberNode->setTextColor(getNumberColor(value));
        // Ends a pop still running from an earlier change, which would otherwise go on scaling the
        // label against the new one.
        _numberNode->stopAllActions();
        _numberNode->setScale(1.2f);
        _numberNode->runAction(eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, 1.0f), 0.3));
    }
    if (_fieldNode) _fieldNode->setColor(getTypeColor(value));
}

eng::Color3B TileFieldNode::getTypeColor(int value) {
    // 2 → 21, 4 → 22, … 2048 → 31; anything else → 32.
    int index = 32;
    for (int v = 2, i = 21; v <= 2048; v *= 2, ++i)
        if (value == v) index = i;
    return paletteColor(index);
}

eng::Color3B TileFieldNode::getNumberColor(int value) {
    eng::Color3B c = getTypeColor(value);
    // Dividing each channel by 4 keeps the hue roughly the same: 200, 120, 40 becomes 50, 30, 10.
    auto deep = [](uint8_t v) { return static_cast<uint8_t>(v / 4); };
    return {deep(c.r), deep(c.g), deep(c.b)};
}
