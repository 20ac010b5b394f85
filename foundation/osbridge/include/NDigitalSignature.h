// The trust check of downloaded installers.
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

namespace NDigitalSignature {
// Checks the file's signature against the maker's key (see platform/Trust.h
// for where the signature and the key are found). 0 when the file is signed
// by the maker; otherwise the platform's trust code (non-zero), and -1 for a
// null path. Anything short of a verified signature is untrusted.
OSBRIDGE_API LONG VerifyEmbeddedSignature(const WCHAR* path);
}  // namespace NDigitalSignature
