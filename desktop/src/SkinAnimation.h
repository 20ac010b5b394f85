// A skinned animation (a GIF of the skin bundle) given to a picture control
// straight from the bundle's memory: no file is written for it.
#pragma once

#include "CPictureEx.h"

// Loads the skin's GIF `gifId` into `picture`; false when the bundle lacks
// it or the picture does not take it.
bool LoadSkinAnimation(CPictureEx& picture, UINT gifId);
