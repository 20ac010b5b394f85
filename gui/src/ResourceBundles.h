// The control library's part in the framework's resource search.
#pragma once

#include "platform/Module.h"

namespace NGuiModule {

// Makes the language bundle `bundle` the resource handle of the library's
// extension module, where the framework looks for templates, texts and menus.
void PointResourceSearchAt(HINSTANCE bundle);

}  // namespace NGuiModule
