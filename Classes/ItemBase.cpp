#include "ItemBase.h"
