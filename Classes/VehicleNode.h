// A vehicle driving the ring road cell by cell (and the ship on the river). The routing — next
// slot, turning table, drawing order — is static and needs no window.
#pragma once

#include "FieldNode.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>
#include <utility>

class VehicleNode : public eng::Node {
public:
    enum VehicleType : int {
        VEHICLE_NONE = 0,
        VEHICLE_SCHOOLBUS = 1,
        VEHICLE_VAN = 2,
        VEHICLE_AMBULANCE = 3,
        VEHICLE_SEDAN = 4,
        VEHICLE_POLICE = 5,
        VEHICLE_TAXI = 6,
        VEHICLE_TRACTOR = 7,
        VEHICLE_TRUCK = 8,
        VEHICLE_ICECREAM = 9,
        VEHICLE_SHIP = 10,
    };
    enum VehicleDir : int {
        DIR_UP = 0,
        DIR_DOWN = 1,
        DIR_RIGHT = 2,
        DIR_LEFT = 3,
    };

    static std::unique_ptr<VehicleNode> create() { return std::make_unique<VehicleNode>(); }

    void initialize(VehicleType type);
    void createVehicleNode();
    void removeVehicleNode();
    // Turns to a direction and shows the picture of it.
    void updateConer(VehicleDir dir);
    void spawnVehicle();
    void showVehicle();
    void hideVehicle(bool instant);
    static std::string getFrameName(VehicleType type, VehicleDir dir);

    // The slot one step away in a direction.
    static std::pair<int, int> getNextSlot(int x, int y, VehicleDir dir);
    // Exits a cell offers a vehicle arriving in `arriving`, in the order of the random draw; 0 when
    // the vehicle keeps its direction.
    static int getTurnChoices(FieldNode::FieldType cell, VehicleDir arriving, VehicleDir out[3]);
    // Applies the turning table once, drawing uniformly among several exits.
    static VehicleDir chooseDirection(FieldNode::FieldType cell, VehicleDir arriving);
    // Towards the viewer (down, right) it is drawn over the cell's decorations.
    static int getDrawOrder(int cellOrder, VehicleDir dir) {
        return cellOrder + (dir == DIR_UP || dir == DIR_LEFT ? 110 : 111);
    }

    virtual VehicleType getType() const { return _type; }
    virtual void setType(VehicleType type) { _type = type; }
    virtual VehicleDir getDir() const { return _dir; }
    virtual void setDir(VehicleDir dir) { _dir = dir; }
    virtual float getSpeedMeter() const { return _speedMeter; }
    virtual void setSpeedMeter(float seconds) { _speedMeter = seconds; }
    virtual int getSlotX() const { return _slotX; }
    virtual void setSlotX(int x) { _slotX = x; }
    virtual int getSlotY() const { return _slotY; }
    virtual void setSlotY(int y) { _slotY = y; }

    eng::Sprite* getPicture() const { return _picture; }

private:
    VehicleType _type = VEHICLE_NONE;
    VehicleDir _dir = DIR_RIGHT;
    float _speedMeter = 1.0f;
    int _slotX = 0;
    int _slotY = 0;
    eng::Sprite* _picture = nullptr;
};
