// What a dialog implements to hear the clicks on its link statics.
#pragma once

#include "platform/WinTypes.h"

class ILinkHandler {
public:
    virtual ~ILinkHandler() = default;
    virtual void OnLinkClicked(UINT controlId) = 0;
};
