#include "NTrustedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CLogger.h"
#include "TraceIds.h"
#include "platform/Paths.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_TRUSTED_FILES;
constexpr unsigned MSG_FILE_IGNORED = 4191;
}  // namespace

namespace NTrustedFiles {

bool IsTrustedPlainFile(const WCHAR* path) {
    std::string host;
    struct stat st;
    if (!path || !zuvo::fs::ToHostPath(path, host) || stat(host.c_str(), &st) != 0) return false;
    bool ownerOk = st.st_uid == 0 || st.st_uid == geteuid();
    bool trusted = S_ISREG(st.st_mode) && ownerOk && (st.st_mode & S_IWOTH) == 0;
    if (!trusted) {
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_FILE_IGNORED, "%S|%u|%o|",
                            path, static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_mode & 07777));
    }
    return trusted;
}

}  // namespace NTrustedFiles
