/*
 * Reads a module's version resource and hands out its numbers and texts. Init loads the raw block
 * into m_resource, then GetFixedInfo and GetStringInfo copy what they find there into members, so
 * the getters never go back to the block. The getters test m_initialised, which Init sets once the
 * fixed part was read, and otherwise return false without writing to their arguments. Nothing here
 * locks, so threads sharing an object must keep Init apart from the getters themselves.
 */
#include "CModuleInformation.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "platform/VersionRecord.h"

IModuleInformation::~IModuleInformation() = default;

namespace {

// Texts are held to this many characters (the buffers' size less one).
constexpr size_t kHeldChars = CModuleInformation::kTextChars - 1;

// Cuts a long text silently and always terminates it, so field must have room for kTextChars
// characters.
void Hold(WCHAR* field, const WCHAR* text) {
    size_t n = zuvo::text::WLen(text);
    if (n > kHeldChars) n = kHeldChars;
    std::memcpy(field, text, n * sizeof(WCHAR));
    field[n] = 0;
}

}  // namespace

CModuleInformation::CModuleInformation() = default;

CModuleInformation::~CModuleInformation() { delete[] m_resource; }

// The assignment deletes the target's m_resource, so this relies on that member starting out null.
CModuleInformation::CModuleInformation(const CModuleInformation& other) { *this = other; }

CModuleInformation& CModuleInformation::operator=(const CModuleInformation& other) {
    if (this == &other) return *this;
    BYTE* copy = nullptr;
    if (other.m_resource) {
        // Copied before the old block is deleted: if new throws, the target is still unchanged.
        // The extra byte is the zero that Init leaves behind the block.
        copy = new BYTE[other.m_resourceSize + 1];
        std::memcpy(copy, other.m_resource, other.m_resourceSize + 1);
    }
    delete[] m_resource;
    m_resource = copy;
    m_resourceSize = other.m_resourceSize;
    m_initialised = other.m_initialised;
    std::memcpy(m_fileVersion, other.m_fileVersion, sizeof m_fileVersion);
    std::memcpy(m_productVersion, other.m_productVersion, sizeof m_productVersion);
    m_fileFlags = other.m_fileFlags;
    m_fileOS = other.m_fileOS;
    m_fileType = other.m_fileType;
    m_fileSubtype = other.m_fileSubtype;
    std::memcpy(m_modulePath, other.m_modulePath, sizeof m_modulePath);
    std::memcpy(m_companyName, other.m_companyName, sizeof m_companyName);
    std::memcpy(m_productName, other.m_productName, sizeof m_productName);
    std::memcpy(m_fileDescription, other.m_fileDescription, sizeof m_fileDescription);
    return *this;
}

// A null or empty path keeps the path already held, so the same module can be read again.
bool CModuleInformation::Init(const WCHAR* path) {
    if (path && *path) Hold(m_modulePath, path);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(m_modulePath, &handle);
    if (size == 0) return false;
    BYTE* resource = new (std::nothrow) BYTE[size + 1];
    if (!resource) return false;
    std::memset(resource, 0, size + 1);
    if (!GetFileVersionInfoW(m_modulePath, handle, size, resource)) {
        delete[] resource;
        return false;
    }
    // The old block is given up only now that the new one has been read in full.
    delete[] m_resource;
    m_resource = resource;
    m_resourceSize = size;
    if (!GetFixedInfo()) return false;
    // The result is ignored on purpose of the flow below: a module without texts still counts as
    // initialised, with empty names.
    GetStringInfo();
    m_initialised = true;
    return true;
}

bool CModuleInformation::GetFixedInfo() {
    LPVOID block = nullptr;
    UINT length = 0;
    // The block found points into m_resource: it is not freed here and is valid only as long as
    // m_resource is.
    if (!VerQueryValueW(m_resource, u"\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO)) return false;
    auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
    // Each DWORD packs two parts, the high word first: MS 0x00030009 and LS 0x00030000 give 3, 9,
    // 3, 0.
    m_fileVersion[0] = HIWORD(fixed->dwFileVersionMS);
    m_fileVersion[1] = LOWORD(fixed->dwFileVersionMS);
    m_fileVersion[2] = HIWORD(fixed->dwFileVersionLS);
    m_fileVersion[3] = LOWORD(fixed->dwFileVersionLS);
    m_productVersion[0] = HIWORD(fixed->dwProductVersionMS);
    m_productVersion[1] = LOWORD(fixed->dwProductVersionMS);
    m_productVersion[2] = HIWORD(fixed->dwProductVersionLS);
    m_productVersion[3] = LOWORD(fixed->dwProductVersionLS);
    m_fileFlags = fixed->dwFileFlags;
    m_fileOS = fixed->dwFileOS;
    m_fileType = fixed->dwFileType;
    m_fileSubtype = fixed->dwFileSubtype;
    return true;
}

bool CModuleInformation::GetStringInfo() {
    // Cleared first, so a text missing from this module reads as empty and not as the one of a
    // module read earlier.
    m_companyName[0] = m_productName[0] = m_fileDescription[0] = 0;
    LPVOID block = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_resource, u"\\VarFileInfo\\Translation", &block, &length) || length < 4) return false;
    // Only the first language and code page pair is used. Copying the bytes out makes no demand on
    // the block's alignment.
    WORD language, codePage;
    std::memcpy(&language, block, 2);
    std::memcpy(&codePage, static_cast<BYTE*>(block) + 2, 2);
    struct Text {
        const char* name;
        WCHAR* field;
    } texts[] = {
        {"CompanyName", m_companyName}, {"FileDescription", m_fileDescription}, {"ProductName", m_productName}};
    for (const Text& t : texts) {
        char sub[80];
        // Language 0x0409 and code page 0x04B0 give \StringFileInfo\040904b0\CompanyName. The
        // longest path, for FileDescription, is 40 characters, well within the 80.
        std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, t.name);
        std::u16string wide = zuvo::text::Widen(sub);
        if (VerQueryValueW(m_resource, wide.c_str(), &block, &length) && block)
            Hold(t.field, static_cast<WCHAR*>(block));
    }
    return true;
}

// Here length counts characters, not bytes. A text that does not fit is cut and the result is
// still true: with length 10 at most 8 characters are copied, and with length 1 or 2 the buffer
// gets an empty text.
bool CModuleInformation::CopyText(const WCHAR* text, WCHAR* buffer, DWORD length) const {
    if (!m_initialised || !buffer || length == 0) return false;
    size_t keep = length >= 2 ? length - 2 : 0;
    size_t n = zuvo::text::WLen(text);
    if (n > keep) n = keep;
    std::memcpy(buffer, text, n * sizeof(WCHAR));
    buffer[n] = 0;
    return true;
}

bool CModuleInformation::GetFileVersion(WORD version[4]) {
    if (!m_initialised || !version) return false;
    // The size is taken from the member because the parameter is a mere pointer; the caller's
    // array must hold four words.
    std::memcpy(version, m_fileVersion, sizeof m_fileVersion);
    return true;
}

bool CModuleInformation::GetProductVersion(WORD version[4]) {
    if (!m_initialised || !version) return false;
    std::memcpy(version, m_productVersion, sizeof m_productVersion);
    return true;
}

bool CModuleInformation::GetFileFlags(DWORD& value) {
    if (!m_initialised) return false;
    value = m_fileFlags;
    return true;
}

bool CModuleInformation::GetFileOS(DWORD& value) {
    if (!m_initialised) return false;
    value = m_fileOS;
    return true;
}

bool CModuleInformation::GetFileType(DWORD& value) {
    if (!m_initialised) return false;
    value = m_fileType;
    return true;
}

bool CModuleInformation::GetFileSubtype(DWORD& value) {
    if (!m_initialised) return false;
    value = m_fileSubtype;
    return true;
}

bool CModuleInformation::GetCompanyName(WCHAR* buffer, DWORD length) { return CopyText(m_companyName, buffer, length); }
bool CModuleInformation::GetFileDescription(WCHAR* buffer, DWORD length) {
    return CopyText(m_fileDescription, buffer, length);
}
bool CModuleInformation::GetProductName(WCHAR* buffer, DWORD length) { return CopyText(m_productName, buffer, length); }
