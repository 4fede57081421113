/*
 * Turns a terrain kind into a picture: the kind gives the file name, the city's type gives the
 * folder, and the sprite found there becomes this cell's child. The content size has to be set
 * before initialize, because the picture is fitted to it.
 */
#include "FieldNode.h"

#include "GamePicture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

void FieldNode::initialize(FieldType type, int x, int y, CityData* city) {
    _type = type;
    _slotX = x;
    _slotY = y;
    _city = city;
    // Derived from the kind here only; setType changes neither this flag nor the picture.
    // FIELD_CONER_UP (8) lies above FIELD_ROAD_WALK_RIGHT (7) and gives true, FIELD_GRASS (2)
    // gives false.
    _pointNode = isPointType(type);
    createFieldNode(type);
}

const char* FieldNode::getFileName(FieldType type) {
    switch (type) {
    case FIELD_BASE:
        return "city_field_base.png";
    case FIELD_GRASS:
        return "city_field_grass.png";
    case FIELD_ROAD_LEFT:
        return "city_field_road_left.png";
    case FIELD_ROAD_RIGHT:
        return "city_field_road_right.png";
    case FIELD_ROAD_WALK_LEFT:
        return "city_field_road_walk_left.png";
    case FIELD_ROAD_WALK_RIGHT:
        return "city_field_road_walk_right.png";
    case FIELD_CONER_UP:
        return "city_field_road_coner_up.png";
    case FIELD_CONER_DOWN:
        return "city_field_road_coner_down.png";
    case FIELD_CONER_LEFT:
        return "city_field_road_coner_left.png";
    case FIELD_CONER_RIGHT:
        return "city_field_road_coner_right.png";
    case FIELD_FORK_LEFT_UP:
        return "city_field_fork_left_up.png";
    case FIELD_FORK_LEFT_DOWN:
        return "city_field_fork_left_down.png";
    case FIELD_FORK_RIGHT_UP:
        return "city_field_fork_right_up.png";
    case FIELD_FORK_RIGHT_DOWN:
        return "city_field_fork_right_down.png";
    case FIELD_ROAD_CROSS:
        return "city_field_road_cross.png";
    case FIELD_RIVER_UP:
        return "city_field_river_up.png";
    case FIELD_RIVER_DOWN:
        return "city_field_river_down.png";
    case FIELD_RIVER:
        return "city_field_river.png";
    // FIELD_NONE, FIELD_RESERVED and unlisted values end here. The result is an empty string
    // rather than null, so createFieldNode can read its first character.
    default:
        return "";
    }
}

std::string FieldNode::getPathPrefix() const {
    // A cell without a city gets the basic pictures.
    return getPathPrefix(_city ? _city->getCityType() : CityData::CITYTYPE_NONE);
}

std::string FieldNode::getPathPrefix(int cityType) {
    // Every type other than the farm shares the basic folder. A river in the farm town is
    // fields/farm/city_field_river.png.
    return std::string("fields/") + (cityType == CityData::CITYTYPE_FARM ? "farm/" : "basic/");
}

void FieldNode::createFieldNode(FieldType type) {
    // The old picture goes first, so changing to a kind without a picture leaves the cell bare.
    removeFieldNode();
    // Kinds without a file name give the bare folder, which is no file. They are expected (empty
    // cells), so their line is not a warning. Top centre on the cell's top centre: taller pictures
    // reach down below the cell.
    if (getFileName(type)[0] == '\0') {
        eng::logf("Could not found field file : %s", getPathPrefix().c_str());
        return;
    }
    auto sprite = GamePicture::createFitted(getPathPrefix() + getFileName(type), contentSize(), {0.5f, 1.0f},
                                            "Could not found field file : %s");
    if (!sprite) return;
    _sprite = addChild(std::move(sprite));
}

void FieldNode::removeFieldNode() {
    if (!_sprite) return;
    _sprite->removeFromParent();
    _sprite = nullptr;
}
