#include "FarmBuilding.h"
