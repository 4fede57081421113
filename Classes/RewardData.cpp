#include "RewardData.h"
