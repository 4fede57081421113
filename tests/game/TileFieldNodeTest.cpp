// The number on a tile and on the level badge: the sizes of up to four digits, and longer numbers
// that shrink to the width four digits take instead of running off the face.

#include "GameFixture.h"

#include "TileFieldNode.h"

#include "GameConstants.h"

#include "engine/core/Font.h"
#include "engine/core/Label.h"
#include "engine/core/Stage.h"

namespace {

class TileFieldNodeTest : public GameFixture, public testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng::files().setResourceRoot(SLIDETOWN_RES_ROOT);
        font = eng::Font::load(kFontBold);
        ASSERT_TRUE(font);
    }
    // The width of a label's text in design units, laid out in the pixels of a frame of that scale
    // (each resource set's frames draw the glyphs at their own size).
    float textWidth(const eng::Label* label) const {
        float scale = GetParam();
        return font->layout(label->string(), label->fontSize() * scale, 0, 0).width / scale;
    }
    // A node of the board's size for its type, showing `value` after a merge (or made with it).
    eng::Label* number(TileFieldType type, int value, bool made = false) {
        auto node = TileFieldNode::create();
        node->setContentSize({40, 40});
        node->initialize(type, made ? value : 2);
        node->updateNumber(value);
        eng::Label* label = node->getNumberNode();
        nodes.push_back(std::move(node));
        return label;
    }
    std::vector<std::unique_ptr<TileFieldNode>> nodes;
    std::shared_ptr<eng::Font> font;
};

TEST_P(TileFieldNodeTest, NumbersUpToFourDigitsKeepTheirSizes) {
    struct Case {
        int value;
        float tile, badge;
    } cases[] = {{64, 20, 14}, {128, 18, 12.6f}, {1024, 12, 8.4f}, {8192, 12, 8.4f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(number(TILEFIELD_TILE, c.value)->fontSize(), c.tile) << c.value;
        EXPECT_FLOAT_EQ(number(TILEFIELD_LEVEL, c.value)->fontSize(), c.badge) << c.value;
    }
}

TEST_P(TileFieldNodeTest, LongerNumbersAreNoWiderThanFourDigits) {
    for (TileFieldType type : {TILEFIELD_TILE, TILEFIELD_LEVEL}) {
        const float four = std::max(textWidth(number(type, 8192)), textWidth(number(type, 4096)));
        ASSERT_GT(four, 0);
        for (int value : {16384, 32768, 65536, 131072})
            for (bool made : {false, true})
                EXPECT_LE(textWidth(number(type, value, made)), four * 1.02f) << value << " on type " << type;
    }
}

INSTANTIATE_TEST_SUITE_P(ResourceSets, TileFieldNodeTest, testing::Values(1.0f, 2.0f, 4.0f));

} // namespace
