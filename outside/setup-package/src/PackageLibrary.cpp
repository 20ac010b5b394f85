/*
 * Forwards three C-named exports to the C++ package reader, signature check and version-record
 * reader. The runner looks them up by name with dlsym, so a renamed export would make it reject
 * the library.
 */
#include "PackageLibrary.h"

#include "platform/Trust.h"
#include "platform/Version.h"
#include "platform/VersionRecord.h"

extern "C" __attribute__((visibility("default"))) bool ZuvoReadPackage(const char* bytes, size_t size,
                                                                       zuvo::setup::Package* out, std::string* why) {
    // Both `out` and `why` are dereferenced here, so neither may be null.
    return zuvo::setup::ReadPackage(std::string_view(bytes, size), *out, *why);
}

extern "C" __attribute__((visibility("default"))) long ZuvoVerifySignature(const void* content, size_t size,
                                                                           const void* signature, size_t signatureSize,
                                                                           const char* pem) {
    return zuvo::shell::VerifyDetachedSignatureBytes(content, size, signature, signatureSize, std::string(pem));
}

extern "C" __attribute__((visibility("default"))) bool ZuvoReadVersionRecord(const void* image, size_t size,
                                                                             ZuvoVersionRecord* out) {
    // A null `out` answers false before the image is looked at.
    return out && zuvo::shell::ReadVersionRecord(image, size, *out);
}
