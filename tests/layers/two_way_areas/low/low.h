#pragma once

// Includes the area above it: the tie the order refuses.
#include "tests/layers/two_way_areas/high/high.h"
