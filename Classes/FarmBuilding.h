// A building of the farm town: the basic building's growth with the farm's pictures (the directory
// follows the city record).
#pragma once

#include "BasicBuilding.h"

#include <memory>

class FarmBuilding : public BasicBuilding {
public:
    static std::unique_ptr<FarmBuilding> create() { return std::make_unique<FarmBuilding>(); }
};
