// The number of a user action in the desktop application, counted by a
// user-behaviour hit ("UserBehavior<n>.php"). The desktop application
// chooses the numbers; the sender passes them on unchanged.
#pragma once

#include <cstdint>

enum EPCUserBehaviour : int32_t {};
