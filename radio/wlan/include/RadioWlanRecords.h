// The driver records this library reads and fills.
#pragma once

#include "../src/RadioBaseStandIn.h"
