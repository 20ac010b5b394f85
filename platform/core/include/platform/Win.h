// Everything platform/core offers, for code written against the Windows API.
#pragma once

#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"
