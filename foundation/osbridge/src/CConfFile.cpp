#include "CConfFile.h"

#include "NFileOpers.h"
#include "platform/PrivateProfile.h"

IConfFile::~IConfFile() = default;

namespace {
// The callers' buffers hold 257 characters; a read stores at most 255 and
// the terminator.
constexpr DWORD kReadChars = 256;
}  // namespace

CConfFile::CConfFile() = default;
CConfFile::~CConfFile() = default;

void CConfFile::SetConfFileName(const WCHAR* name) {
    if (!name) return;
    // A full path with its drive names its own file: joined to the data
    // folder it would name no file at all.
    bool drive = ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z')) && name[1] == u':';
    if (drive) {
        m_path = name;
        return;
    }
    CZuvoString path = NFileOpers::GetInstallPath();
    if (*name != u'\\' && *name != u'/') path += u"\\";
    path += name;
    m_path = path;
}

int CConfFile::Read(const WCHAR* section, const WCHAR* key, WCHAR* buffer, const WCHAR* defaultText) {
    if (m_path.IsEmpty()) return -1;
    if (!buffer) return 0;
    return static_cast<int>(GetPrivateProfileStringW(section, key, defaultText, buffer, kReadChars, m_path));
}

int CConfFile::Read(const WCHAR* section, const WCHAR* key, int defaultValue) {
    if (m_path.IsEmpty()) return -1;
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, m_path));
}

bool CConfFile::Write(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
    if (m_path.IsEmpty()) return false;
    return WritePrivateProfileStringW(section, key, value, m_path) != FALSE;
}
