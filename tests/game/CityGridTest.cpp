/*
 * Pins down the terrain: a rule gives each cell its field type, position and drawing order, and
 * starting a game creates 72 cell nodes that follow it. The first two tests ask the rule directly,
 * and later ones compare the nodes of a started game with it. Cells are created column by column,
 * x from -2 to 6 and y from 0 to 7 within a column, so list positions and the pop-in order depend
 * on that sequence.
 */
#include "CityFixture.h"

#include <string>

using F = FieldNode;

class CityGrid : public CityFixture {};

TEST_F(CityGrid, LayoutRuleOverTheWholeGrid) {
    // Rows from y = 7 down to 0, columns x = -2..6; codes are the field types.
    const int kLayout[8][9] = {
        {0, 2, 2, 2, 2, 2, 2, 2, 2},     // y = 7
        {17, 2, 10, 5, 5, 12, 5, 5, 8},  // y = 6
        {19, 2, 6, 1, 1, 4, 1, 1, 6},    // y = 5
        {19, 2, 4, 1, 1, 4, 1, 1, 4},    // y = 4
        {19, 2, 13, 5, 5, 16, 5, 5, 14}, // y = 3
        {19, 2, 4, 1, 1, 4, 1, 1, 4},    // y = 2
        {19, 2, 6, 1, 1, 4, 1, 1, 6},    // y = 1
        {18, 2, 9, 5, 5, 15, 5, 5, 11},  // y = 0
    };
    int lots = 0;
    for (int y = 0; y <= 7; ++y) {
        for (int x = -2; x <= 6; ++x) {
            int type = CityNode::getFieldType(x, y);
            // The table is written with the top row first, so y is flipped and x shifted by two:
            // cell (0, 0) reads kLayout[7][2], which is 9.
            EXPECT_EQ(type, kLayout[7 - y][x + 2]) << "(" << x << ", " << y << ")";
            lots += type == F::FIELD_BASE;
            EXPECT_NE(type, F::FIELD_RESERVED);
            EXPECT_NE(type, F::FIELD_ROAD_WALK_RIGHT);
        }
    }
    EXPECT_EQ(lots, 16);
    // Defined off the grid too.
    EXPECT_EQ(CityNode::getFieldType(-3, 2), F::FIELD_GRASS);
    EXPECT_EQ(CityNode::getFieldType(2, -1), F::FIELD_GRASS);
    // A lot type comes back although no cell exists at (8, 8), so the type does not tell whether a
    // cell is there; getFieldNode does, by returning null.
    EXPECT_EQ(CityNode::getFieldType(8, 8), F::FIELD_BASE);
}

// One step in x moves 20 right and 10 up, one step in y moves 20 left and 10 up, starting from
// (200, 30) at half the content width. For (-2, 7) that is 200 - 9 * 20 = 20 and 30 + 5 * 10 = 80.
TEST_F(CityGrid, ProjectionAndOrder) {
    struct Case {
        int x, y;
        eng::Vec2 p;
    } cases[] = {
        {0, 0, {200, 30}}, {1, 0, {220, 40}}, {0, 1, {180, 40}}, {-2, 7, {20, 80}}, {6, 6, {200, 150}}};
    for (auto& c : cases) {
        EXPECT_EQ(city->getFieldPosition(c.x, c.y), c.p) << c.x << ", " << c.y;
        EXPECT_EQ(CityNode::projectSlot(kCell, 400, c.x, c.y), c.p);
    }
    // The order is 14 - x - y, so cells higher on the screen get lower numbers and are drawn
    // behind nearer ones: (6, 6) gives 2 and (-2, 0) gives 16.
    EXPECT_EQ(CityNode::getSlotOrder(6, 6), 2);
    EXPECT_EQ(CityNode::getSlotOrder(-2, 0), 16);
}

TEST_F(CityGrid, CellsAndLotsInCreationOrder) {
    startGame(CityData::CITYTYPE_BASIC);
    const auto& fields = city->getFieldNodes();
    ASSERT_EQ(fields.size(), 72u);
    size_t i = 0;
    for (int x = -2; x <= 6; ++x) {
        // The index advances with y, so it runs through 9 columns of 8 cells.
        for (int y = 0; y <= 7; ++y, ++i) {
            FieldNode* cell = fields[i];
            EXPECT_EQ(cell->getSlotX(), x);
            EXPECT_EQ(cell->getSlotY(), y);
            EXPECT_EQ(cell->getType(), CityNode::getFieldType(x, y));
            EXPECT_EQ(cell->getOrder(), 14 - x - y);
            EXPECT_EQ(cell->localZOrder(), 14 - x - y);
            EXPECT_EQ(cell->getPointNode(), cell->getType() >= 8) << x << ", " << y;
            EXPECT_EQ(cell->position(), city->getFieldPosition(x, y));
            EXPECT_EQ(city->getFieldNode(x, y), cell);
        }
    }
    const int kLots[16][2] = {{1, 1}, {1, 2}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 4}, {2, 5},
                              {4, 1}, {4, 2}, {4, 4}, {4, 5}, {5, 1}, {5, 2}, {5, 4}, {5, 5}};
    const auto& lots = city->getLotNodes();
    ASSERT_EQ(lots.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(lots[k]->getSlotX(), kLots[k][0]);
        EXPECT_EQ(lots[k]->getSlotY(), kLots[k][1]);
    }
    EXPECT_EQ(city->getFieldNode(7, 0), nullptr);
    EXPECT_EQ(city->getFieldNode(-2, 8), nullptr);

    city->clearFieldNodes();
    EXPECT_TRUE(city->getFieldNodes().empty());
    EXPECT_TRUE(city->getLotNodes().empty());
    // The lists are empty at once, but the child nodes are checked after a frame has passed.
    steps(1);
    for (eng::Node* child : city->children())
        EXPECT_EQ(dynamic_cast<FieldNode*>(child), nullptr);
}

TEST_F(CityGrid, PicturesComeFromTheKindsTerrainDirectory) {
    addPicture("fields/farm/city_field_grass.png", 80, 60);
    addPicture("fields/basic/city_field_grass.png", 80, 40);
    startGame(CityData::CITYTYPE_FARM);
    FieldNode* grass = city->getFieldNode(-1, 3);
    ASSERT_NE(grass->getSprite(), nullptr);
    // The picture hangs by its top middle from the top of the 40 × 20 cell, and scale 0.5 brings
    // its 80 pixels down to the cell width.
    EXPECT_EQ(grass->getSprite()->anchorPoint(), eng::Vec2(0.5f, 1));
    EXPECT_FLOAT_EQ(grass->getSprite()->scale(), 0.5f);
    EXPECT_EQ(grass->getSprite()->position(), eng::Vec2(20, 20));
    EXPECT_EQ(city->getFieldNode(0, 0)->getSprite(), nullptr);
    EXPECT_EQ(countLog("Could not found field file : fields/farm/city_field_road_coner_down.png"), 1);
    // This text is also the beginning of the longer message above, so a count of 1 relies on
    // countLog matching whole messages.
    EXPECT_EQ(countLog("Could not found field file : fields/farm/"), 1); // (-2, 7) has no picture

    startGame(CityData::CITYTYPE_SKYSCAPE);
    // The skyscraper town has no directory of its own here: it draws its terrain from
    // fields/basic.
    EXPECT_NE(city->getFieldNode(-1, 3)->getSprite(), nullptr);
    EXPECT_EQ(countLog("Could not found field file : fields/basic/city_field_road_coner_down.png"), 1);
}

TEST_F(CityGrid, ShowPopsEveryCellTenMillisecondsApart) {
    startGame(CityData::CITYTYPE_BASIC);
    for (FieldNode* cell : city->getFieldNodes()) {
        EXPECT_TRUE(cell->isVisible());
        EXPECT_EQ(cell->scale(), 0.0f);
    }
    // After 0.2 s about twenty cells have started to grow; the rest still wait.
    seconds(0.2);
    int growing = 0;
    for (FieldNode* cell : city->getFieldNodes())
        growing += cell->scale() != 0.0f;
    EXPECT_GE(growing, 18);
    EXPECT_LE(growing, 22);
    // With 72 cells 10 ms apart the last one starts at about 0.72 s, so two seconds in total leave
    // time for it to finish.
    seconds(1.8);
    for (FieldNode* cell : city->getFieldNodes())
        EXPECT_FLOAT_EQ(cell->scale(), 1.0f);
}

TEST_F(CityGrid, UnknownKindLeavesTheRecordEmpty) {
    city->initCityData(7);
    EXPECT_EQ(city->getCityData(), nullptr);
    EXPECT_EQ(countLog("Could not found city data : 7"), 1);
    city->initCityData(CityData::CITYTYPE_FARM);
    EXPECT_EQ(city->getCityData(), CityManager::getInstance()->getCity(2));
}
