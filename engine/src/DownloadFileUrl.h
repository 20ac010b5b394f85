// The download addresses the servers hand out, read apart, and the file names
// they may become. The names come from outside: only a plain name of letters,
// digits, ".", "_" and "-" (no "..") may become a file in the engine's
// folders, so that no server text can write beside them.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace NDownloadFileUrl {

// Why an address was not taken.
enum EUrlRefusal : int32_t {
    URL_OK = 0,
    URL_NO_PATH = 1,   // no "/" after the host
    URL_BAD_PORT = 2,  // more than 5 digits, or above 65535
    URL_NO_HOST = 3,   // nothing between the scheme and the port or path
};

struct SUrlParts {
    std::u16string host;
    std::u16string path;      // begins with "/"
    std::u16string fileName;  // the text after the last "/" (not checked here)
    WORD port = 0;            // 80 without a port; 0 when the port text holds no number
};

// "http://" is skipped when the address holds it; the host runs to the first
// ":" or "/" after it. The port is the number the text after the ":" begins
// with (0 when none).
EUrlRefusal Parse(const std::u16string& url, SUrlParts& out);

// Text for a refusal, for the download lines.
const WCHAR* RefusalText(EUrlRefusal why);

// A plain file name: 1 to 128 letters, digits, ".", "_" and "-", without "..".
bool IsPlainFileName(const std::u16string& name);

// A plain name that is also a partition file's (the partition store's kinds).
bool IsPartitionDownloadName(const std::u16string& name);

// A plain name of the form "ZuvoSetup*.exe" (ASCII case ignored), the names
// the Update folder is searched for.
bool IsInstallerFileName(const std::u16string& name);

}  // namespace NDownloadFileUrl
