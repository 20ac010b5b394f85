// ZIP archives built in memory, for dumps that leave the machine. An archive
// is started with CreateZip, filled with ZipAdd, read with ZipGetMemory
// (which finishes it) and released with CloseZip; the caller copies the
// bytes before CloseZip. A handle is used by one thread at a time.
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

struct HZIP__;
using HZIP = HZIP__*;
using ZRESULT = DWORD;

namespace NZipOpers {

// Where an archive or an entry's data comes from. Only memory is kept here:
// archives are built in memory and entries come from memory.
enum : DWORD {
    ZIP_HANDLE = 1,    // an open file handle
    ZIP_FILENAME = 2,  // a file name
    ZIP_MEMORY = 3,    // a block of memory
    ZIP_FOLDER = 4,    // a folder entry (ZipAdd only)
};

// Results: 0 is success, anything else a failure.
enum : ZRESULT {
    ZR_OK = 0,
    ZR_ARGS = 1,          // a null or unknown handle, or bad arguments
    ZR_NOTSUPPORTED = 2,  // a source kind other than memory
    ZR_MEMSIZE = 3,       // the archive would not fit in the size given to CreateZip
    ZR_ENDED = 4,         // an entry added after the archive was finished
    ZR_FAILED = 5,        // an earlier step of the same archive failed
    ZR_WRITE = 6,         // the compressor or writer failed
};

// Starts an archive of at most size bytes (it must stay strictly smaller):
// in buffer, or with a null buffer in a block of our own. Only ZIP_MEMORY
// is accepted. Null on failure.
OSBRIDGE_API HZIP CreateZip(void* buffer, unsigned int size, DWORD mode);
// Adds an entry named name ('\' becomes '/'; characters above 255 are
// refused) holding length bytes of source; mode must be ZIP_MEMORY.
OSBRIDGE_API ZRESULT ZipAdd(HZIP zip, const WCHAR* name, const void* source, unsigned int length, DWORD mode);
// Finishes the archive (once) and gives the block's address and the
// archive's length; the bytes stay valid until CloseZip.
OSBRIDGE_API ZRESULT ZipGetMemory(HZIP zip, void** memory, DWORD* length);
// Finishes the archive when not yet finished, then releases the block and
// the handle.
OSBRIDGE_API ZRESULT CloseZip(HZIP zip);
// An archive holding one entry "Stam" with the data, in a new[] buffer the
// caller deletes; null with *outLength 0 on any failure (an archive larger
// than length + 500 bytes included).
OSBRIDGE_API BYTE* ZipMemBuf(const BYTE* data, DWORD length, DWORD* outLength);

}  // namespace NZipOpers
