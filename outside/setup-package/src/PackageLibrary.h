// The runner's library of the package's checks: the signature check of the
// files it reads and the package's reader, with what they bring (the
// platform's trust check, libarchive). The runner loads it only for a run
// that checks or reads a file: a removal that never calls the plug-in
// needs neither.
#pragma once

#include <cstddef>
#include <string>

#include "Deb.h"

struct ZuvoVersionRecord;

// The library's file, found as the runner's other libraries are.
#define ZUVO_PACKAGE_LIBRARY "libSetupPackage.so"

extern "C" {
// zuvo::setup::ReadPackage over the bytes.
bool ZuvoReadPackage(const char* bytes, size_t size, zuvo::setup::Package* out, std::string* why);
using ZuvoReadPackageFn = bool (*)(const char*, size_t, zuvo::setup::Package*, std::string*);
// The platform's check of the content against its detached signature and
// the key's PEM text: 0 when it holds, else the trust check's code.
long ZuvoVerifySignature(const void* content, size_t size, const void* signature, size_t signatureSize,
                         const char* pem);
using ZuvoVerifySignatureFn = long (*)(const void*, size_t, const void*, size_t, const char*);
// The version record of a program image in memory (platform/Version.h):
// false when the bytes carry none.
bool ZuvoReadVersionRecord(const void* image, size_t size, ZuvoVersionRecord* out);
using ZuvoReadVersionRecordFn = bool (*)(const void*, size_t, ZuvoVersionRecord*);
}
