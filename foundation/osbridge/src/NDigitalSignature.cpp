#include "NDigitalSignature.h"

#include "platform/Trust.h"

namespace NDigitalSignature {

LONG VerifyEmbeddedSignature(const WCHAR* path) {
    if (!path) return -1;
    return zuvo::shell::VerifyDetachedSignature(path);
}

}  // namespace NDigitalSignature
