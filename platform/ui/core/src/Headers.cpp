// Every public header of the window system compiles on its own.
#include "platform/ui/Backend.h"
#include "platform/ui/Headless.h"
#include "platform/ui/PaintRegion.h"
#include "platform/ui/User.h"
