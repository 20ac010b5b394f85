// The version calls read any file a caller names as an ELF file with our
// version record: every header, offset and count comes from the file and
// must be checked against its size before it is read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/Version.h"
#include "support/FuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In the target's own root, written in place (FuzzRoot::WriteHostFile).
    static const std::string path = zuvo::fuzz::FuzzRoot::Path() + "/version-record";
    zuvo::fuzz::FuzzRoot::WriteHostFile(path, data, size);
    std::u16string wide = zuvo::text::FromUtf8(path);
    DWORD handle = 0;
    DWORD bytes = GetFileVersionInfoSizeW(wide.c_str(), &handle);
    if (bytes) {
        std::vector<uint8_t> block(bytes);
        if (GetFileVersionInfoW(wide.c_str(), handle, bytes, block.data())) {
            for (const char16_t* sub :
                 {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904e4\\CompanyName",
                  u"\\StringFileInfo\\040904e4\\ProductName"}) {
                void* out = nullptr;
                UINT length = 0;
                VerQueryValueW(block.data(), sub, &out, &length);
            }
        }
    }
    return 0;
}
