/*
 * Builds one complete SavedGame for tests to store, read back or spoil one value at a time. The
 * record, tiles and scores come from a game really played through the rules, because reading a
 * save checks that its moves lead to its board. The city is filled in by hand around that. Tests
 * address its buildings, decorations and vehicles by index, so their order matters.
 */
#pragma once

// A saved game with every part in use (forty moves of a skyscraper town at level 8, a decoration with
// the badge, vehicles, the lighthouse, growth owed and an announcement on screen), valid as it stands.

#include "CityNode.h"
#include "OutSideElmNode.h"
#include "SavedGame.h"

#include "rules/Game.h"

inline SavedGame savedGameSample() {
    SavedGame g;
    g.cityType = 3;
    g.cleared = true;
    g.highScore = true;
    rules::Game game = rules::Game::start(rules::CityKind::City, 7);
    // Cycles through the four directions; with the fixed seed, each call yields the same game.
    for (int i = 0; i < 40; ++i)
        game.move(static_cast<rules::Direction>(i % 4));
    g.record = game.record();
    for (const rules::Tile& t : game.board().tiles())
        g.tiles.push_back({t.cell.x, t.cell.y, t.value});
    g.score = game.score();
    g.highestMerged = game.highestMerged();
    g.pendingGrowth = 2;
    g.levelUp = 7;
    g.city.rewardLevel = 8;
    g.city.mediumShape = 3;
    // Puts a building on each base field, as a save lacking one is refused.
    for (int x = CityNode::kMinSlotX; x <= CityNode::kMaxSlotX; ++x)
        for (int y = CityNode::kMinSlotY; y <= CityNode::kMaxSlotY; ++y)
            if (CityNode::getFieldType(x, y) == FieldNode::FIELD_BASE) {
                SavedBuilding b;
                b.x = x, b.y = y, b.type = 2, b.level = 8, b.left = (x + y) % 2, b.shape = 1 + (x + y) % 8;
                b.begin = true, b.floors = 5, b.crane = true;
                g.city.buildings.push_back(b);
            }
    g.city.decorations = {{DecorationList::StreetLamp, 6, 7, OutSideElmNode::ELM_STREETLAMP},
                          {DecorationList::StreetLamp, 6, 7, OutSideElmNode::ELM_STREETLAMP},
                          {DecorationList::Traffic, 0, 0, OutSideElmNode::ELM_TRAFFIC_DOWN},
                          {DecorationList::Roadside, -1, 0, OutSideElmNode::ELM_TREE_02}};
    g.city.vehicles = {{VehicleNode::VEHICLE_SEDAN, 1, 0, VehicleNode::DIR_LEFT},
                       {VehicleNode::VEHICLE_POLICE, 3, 3, VehicleNode::DIR_UP}};
    g.city.lightHouse = true;
    // The index counts within the named list: 1 is the second lamp, and 2 would point at nothing.
    g.city.badge = {SavedBadge::Decoration, DecorationList::StreetLamp, 1};
    return g;
}
