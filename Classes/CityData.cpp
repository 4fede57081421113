#include "CityData.h"
