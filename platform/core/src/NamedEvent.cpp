#include "platform/KernelObject.h"
#include "platform/WinError.h"

namespace zuvo::kernel {

ObjectPtr CreateNamedEvent(bool, bool, const WCHAR*, bool& existed) {
    existed = false;
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

ObjectPtr OpenNamedEvent(const WCHAR*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

}  // namespace zuvo::kernel
