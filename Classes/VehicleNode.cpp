/*
 * Shows a vehicle as one picture chosen by type and heading, and works out where it may go next.
 * The picture is rebuilt on each turn, and when it cannot be loaded _picture stays null and the
 * show and hide methods do nothing. The routing methods only return values: chooseDirection takes
 * the exits from getTurnChoices and picks one, and getNextSlot turns a heading into the
 * neighbouring cell.
 */
#include "VehicleNode.h"

#include "CityPictures.h"
#include "GamePicture.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

void VehicleNode::initialize(VehicleType type) {
    _type = type;
    // Type and heading must be set before createVehicleNode, which builds the frame name from
    // both.
    _dir = type == VEHICLE_SHIP ? DIR_DOWN : DIR_LEFT;
    // Gives vehicles differing values: 0.8 plus 0.7 times a random number, so a draw of 0.5 yields
    // 1.15.
    _speedMeter = static_cast<float>(0.8 + eng::random().real() * 0.7);
    createVehicleNode();
    spawnVehicle();
}

std::string VehicleNode::getFrameName(VehicleType type, VehicleDir dir) {
    // The cast turns a negative value into a huge one, so the single upper check on each index
    // catches both ends. An index out of range adds an empty string.
    auto t = static_cast<size_t>(type), d = static_cast<size_t>(dir);
    return std::string("vehicles/") + (t < kVehicleWords.size() ? kVehicleWords[t] : "") +
           (d < kVehicleDirEndings.size() ? kVehicleDirEndings[d] : "");
}

void VehicleNode::createVehicleNode() {
    auto picture = GamePicture::createFitted(getFrameName(_type, _dir), contentSize(), {0.5f, 0.5f},
                                             "Could not found vehicle file : %s.");
    if (!picture) return;
    _picture = addChild(std::move(picture));
}

void VehicleNode::removeVehicleNode() {
    if (!_picture) return;
    _picture->removeFromParent();
    _picture = nullptr;
}

// Turning replaces the picture, so a fade or pop running on the old one ends with it and its
// opacity is not carried over.
void VehicleNode::updateConer(VehicleDir dir) {
    _dir = dir;
    removeVehicleNode();
    createVehicleNode();
}

// Ships only; for other types the picture stays as created.
void VehicleNode::spawnVehicle() {
    if (_type != VEHICLE_SHIP || !_picture) return;
    // Read before the scale is zeroed, because it is the height the ship springs back to; the
    // horizontal scale is left alone throughout.
    float s = _picture->scaleY();
    _picture->setScaleY(0);
    _picture->setVisible(true);
    _picture->runAction(eng::EaseElasticOut::create(eng::ScaleTo::create(0.5, _picture->scaleX(), s), 0.3));
}

void VehicleNode::showVehicle() {
    if (_picture) _picture->runAction(eng::FadeTo::create(0.35, 255));
}

void VehicleNode::hideVehicle(bool instant) {
    if (!_picture) return;
    if (instant)
        _picture->setOpacity(0);
    else
        _picture->runAction(eng::FadeTo::create(0.35, 0));
}

// Up means a larger y, so from (3, 3) going up leads to (3, 4). There is no bounds check, and the
// result can lie outside the field, for instance x = -1 when going left from 0.
std::pair<int, int> VehicleNode::getNextSlot(int x, int y, VehicleDir dir) {
    switch (dir) {
    case DIR_UP:
        return {x, y + 1};
    case DIR_DOWN:
        return {x, y - 1};
    case DIR_RIGHT:
        return {x + 1, y};
    case DIR_LEFT:
        return {x - 1, y};
    }
    return {x, y};
}

// Here arriving is the direction of travel, not the side the vehicle comes from: at
// FIELD_FORK_LEFT_UP, driving up leaves left or right. Only the first entries of out, as many as
// the returned count, are written; with 0 it is untouched.
int VehicleNode::getTurnChoices(FieldNode::FieldType cell, VehicleDir arriving, VehicleDir out[3]) {
    struct Row {
        FieldNode::FieldType cell;
        VehicleDir arriving;
        int count;
        VehicleDir exits[3];
    };
    using F = FieldNode;
    // No row offers the way back, so vehicles circle the ring and the cross for ever.
    static const Row kTable[] = {
        {F::FIELD_CONER_UP, DIR_UP, 1, {DIR_LEFT}},
        {F::FIELD_CONER_UP, DIR_RIGHT, 1, {DIR_DOWN}},
        {F::FIELD_CONER_DOWN, DIR_DOWN, 1, {DIR_RIGHT}},
        {F::FIELD_CONER_DOWN, DIR_LEFT, 1, {DIR_UP}},
        {F::FIELD_CONER_LEFT, DIR_UP, 1, {DIR_RIGHT}},
        {F::FIELD_CONER_LEFT, DIR_LEFT, 1, {DIR_DOWN}},
        {F::FIELD_CONER_RIGHT, DIR_DOWN, 1, {DIR_LEFT}},
        {F::FIELD_CONER_RIGHT, DIR_RIGHT, 1, {DIR_UP}},
        {F::FIELD_FORK_LEFT_UP, DIR_UP, 2, {DIR_LEFT, DIR_RIGHT}},
        {F::FIELD_FORK_LEFT_UP, DIR_RIGHT, 2, {DIR_RIGHT, DIR_DOWN}},
        {F::FIELD_FORK_LEFT_UP, DIR_LEFT, 2, {DIR_LEFT, DIR_DOWN}},
        {F::FIELD_FORK_LEFT_DOWN, DIR_UP, 2, {DIR_RIGHT, DIR_UP}},
        {F::FIELD_FORK_LEFT_DOWN, DIR_DOWN, 2, {DIR_RIGHT, DIR_DOWN}},
        {F::FIELD_FORK_LEFT_DOWN, DIR_LEFT, 2, {DIR_UP, DIR_DOWN}},
        {F::FIELD_FORK_RIGHT_UP, DIR_UP, 2, {DIR_LEFT, DIR_UP}},
        {F::FIELD_FORK_RIGHT_UP, DIR_DOWN, 2, {DIR_LEFT, DIR_DOWN}},
        {F::FIELD_FORK_RIGHT_UP, DIR_RIGHT, 2, {DIR_UP, DIR_DOWN}},
        {F::FIELD_FORK_RIGHT_DOWN, DIR_DOWN, 2, {DIR_LEFT, DIR_RIGHT}},
        {F::FIELD_FORK_RIGHT_DOWN, DIR_RIGHT, 2, {DIR_UP, DIR_RIGHT}},
        {F::FIELD_FORK_RIGHT_DOWN, DIR_LEFT, 2, {DIR_LEFT, DIR_UP}},
        {F::FIELD_ROAD_CROSS, DIR_UP, 3, {DIR_UP, DIR_LEFT, DIR_RIGHT}},
        {F::FIELD_ROAD_CROSS, DIR_DOWN, 3, {DIR_DOWN, DIR_LEFT, DIR_RIGHT}},
        {F::FIELD_ROAD_CROSS, DIR_RIGHT, 3, {DIR_UP, DIR_DOWN, DIR_RIGHT}},
        {F::FIELD_ROAD_CROSS, DIR_LEFT, 3, {DIR_UP, DIR_LEFT, DIR_DOWN}},
    };
    // Each pair of cell and heading has at most one row, so the first match settles it.
    for (const Row& row : kTable) {
        if (row.cell != cell || row.arriving != arriving) continue;
        for (int i = 0; i < row.count; ++i)
            out[i] = row.exits[i];
        return row.count;
    }
    return 0;
}

VehicleNode::VehicleDir VehicleNode::chooseDirection(FieldNode::FieldType cell, VehicleDir arriving) {
    VehicleDir exits[3];
    int count = getTurnChoices(cell, arriving, exits);
    // A pair without a row, such as a cell that is no corner, fork or cross, means driving
    // straight on.
    if (count == 0) return arriving;
    if (count == 1) return exits[0];
    // The index must stop at count - 1, because entries beyond that were never filled in.
    return exits[eng::random().integer(0, count - 1)];
}
