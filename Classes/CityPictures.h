// Names of the city's pictures that the game loads and tools/assetgen draws: one list for both, so
// the two never disagree. Standard library only, because the generators include it too.
#pragma once

#include <array>
#include <string>

// Decorations by OutSideElmNode::NODETYPE (0: none). The turbine (12) turns through
// kTurbineFrames pictures, of which its entry here is the first.
inline constexpr std::array<const char*, 17> kDecorationPictures{
    "",
    "envs/tree_01.png",
    "envs/tree_02.png",
    "envs/farm_tree_01.png",
    "envs/farm_tree_02.png",
    "envs/solar_power.png",
    "envs/busstop_left.png",
    "envs/busstop_right.png",
    "envs/traffic_center.png",
    "envs/traffic_down.png",
    "envs/traffic_left.png",
    "envs/traffic_right.png",
    "envs/turbine_1.png",
    "envs/adpannel.png",
    "envs/lighthouse.png",
    "envs/streetlamp.png",
    "envs/tree_up.png",
};
inline constexpr int kTurbineFrames = 3;

// Frame n (1 to kTurbineFrames) of the turning turbine.
inline std::string turbineFramePicture(int n) {
    return "envs/turbine_" + std::to_string(n) + ".png";
}

// Vehicles: "vehicles/", the word of VehicleNode::VehicleType (0: none), then the ending of
// VehicleNode::VehicleDir.
inline constexpr std::array<const char*, 11> kVehicleWords{
    "", "schoolbus", "van", "ambulance", "sedan", "police", "taxi", "tractor", "truck", "icecream", "ship"};
inline constexpr std::array<const char*, 4> kVehicleDirEndings{"_up.png", "_down.png", "_right.png",
                                                               "_left.png"};
