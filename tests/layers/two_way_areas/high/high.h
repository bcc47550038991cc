#pragma once

#include "tests/layers/two_way_areas/low/low.h"
