// The library's three exports.
#include <new>

#include "CIMControllerImpl.h"
#include "IIM_Controller.h"

extern "C" {

CHATLINK_API int IM_CreateInstance(InstantMessaging::IIM_Controller** out) {
    if (!out) return 0;
    *out = new (std::nothrow) CIMControllerImpl();
    return 0;
}

CHATLINK_API int IM_ReleaseInstance(InstantMessaging::IIM_Controller** controller) {
    if (!controller) return 0;
    delete *controller;
    *controller = nullptr;
    return 0;
}

CHATLINK_API int IM_GetDllVersion() { return 0x00010001; }
}
