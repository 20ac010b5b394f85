#include <memory>
#include <mutex>

#include "CClassFactory.h"
#include "IBinaryFile.h"
#include "NCommonSharedExports.h"
#include "NFileOpers.h"
#include "platform/Format.h"

namespace NCommonSharedExports {

CZuvoString StorePic(unsigned userId, bool icon, unsigned char* data, unsigned length) {
    // The folder's text is worked out once per process.
    static CZuvoString folder;
    static std::once_flag once;
    std::call_once(once, [] {
        folder = NFileOpers::GetFullPath(u"Pics");
        folder += u"\\";
    });
    // Made again when missing: it lies in the machine root, which may change.
    NFileOpers::CreateFolder(folder);
    if (!data || length == 0) return CZuvoString();

    WCHAR number[16];
    ZuvoFormatW(number, 16, u"%lu_", userId);
    CZuvoString path(folder);
    path += number;
    path += icon ? u"Icon.gif" : u"Large.gif";

    std::unique_ptr<IBinaryFile> file(
        dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (file && file->Create(path, EAccessWrite, EOpenCreate, false)) {
        file->Write(data, length);
        file->Close();
    }
    return path;
}

}  // namespace NCommonSharedExports
