#include <memory>

#include "CClassFactory.h"
#include "IBinaryFile.h"
#include "NCommonSharedExports.h"
#include "NFileOpers.h"
#include "platform/Format.h"

namespace NCommonSharedExports {

CZuvoString StorePic(unsigned userId, bool icon, unsigned char* data, unsigned length) {
    // Only the desktop stores pictures, in its user's own folder: one
    // user's pictures are not another's, and the data folder is not the
    // desktop's to write. The folder is looked up each time: the machine
    // root may change, and a refused folder gets nothing.
    if (!data || length == 0) return CZuvoString();
    CZuvoString folder(NFileOpers::GetUserFullPath(u"Pics"));
    if (folder.IsEmpty()) return CZuvoString();
    NFileOpers::CreateFolder(folder);
    folder += u"\\";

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
