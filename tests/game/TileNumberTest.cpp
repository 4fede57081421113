// The number on a tile is readable on the tile's colour for every value, and follows the value.

#include "GameFixture.h"

#include "TileFieldNode.h"

#include <cmath>

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(eng::Color3B c) {
    auto channel = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(eng::Color3B a, eng::Color3B b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tile picture's face is a little darker than the tint at its bottom.
eng::Color3B faceBottom(eng::Color3B c) {
    auto shade = [](uint8_t v) { return static_cast<uint8_t>(v * 0.93); };
    return {shade(c.r), shade(c.g), shade(c.b)};
}

} // namespace

TEST(TileNumber, EveryValueReadsAtLeastFourToOneOnItsTile) {
    for (int value = 2; value <= 16384; value *= 2) {
        const eng::Color3B tile = TileFieldNode::getTypeColor(value),
                           number = TileFieldNode::getNumberColor(value);
        EXPECT_GE(contrast(tile, number), 4.0) << value;
        EXPECT_GE(contrast(faceBottom(tile), number), 4.0) << value;
    }
}

using TileNumberNodeTest = GameFixture;

TEST_F(TileNumberNodeTest, LabelTakesTheColourOfEachNewValue) {
    auto node = TileFieldNode::create();
    node->setContentSize({40, 40});
    node->initialize(TILEFIELD_TILE, 2);
    ASSERT_NE(node->getNumberNode(), nullptr);
    EXPECT_EQ(node->getNumberNode()->textColor(), eng::Color4B(TileFieldNode::getNumberColor(2)));
    for (int value : {4, 128, 2048, 8192}) {
        node->updateNumber(value);
        EXPECT_EQ(node->getNumberNode()->textColor(), eng::Color4B(TileFieldNode::getNumberColor(value)))
            << value;
    }
}
