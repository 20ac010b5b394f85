// The framework's socket start-up. The platform's sockets (platform/net's
// Winsock calls) need no start-up: AfxSocketInit answers TRUE and leaves a
// given WSADATA as it is (the program reads nothing of it).
#pragma once

#include "platform/WinTypes.h"

struct WSADATA;

BOOL AfxSocketInit(WSADATA* data = nullptr);
