// CCapRetrConfRes: see CCapResultRes.h.
#pragma once

#include "CCapResultRes.h"
