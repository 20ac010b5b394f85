// The window system's plain types that drawing shares with it.
#pragma once

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTypes.h"
