#include "CBinaryFile.h"

#include <ctime>

#include "platform/FileApi.h"
#include "platform/Sync.h"
#include "platform/Time.h"

IBinaryFile::~IBinaryFile() = default;

CBinaryFile::CBinaryFile() = default;

CBinaryFile::CBinaryFile(CBinaryFile& other) : m_handle(other.m_handle) { other.m_handle = nullptr; }

CBinaryFile& CBinaryFile::operator=(CBinaryFile& other) {
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

CBinaryFile::~CBinaryFile() { Close(); }

bool CBinaryFile::Create(const WCHAR* path, EAccessType access, EOpenType open, bool shared) {
    // A second Create on an open object would lose the first handle.
    Close();
    DWORD rights = access == EAccessRead        ? GENERIC_READ
                   : access == EAccessWrite     ? GENERIC_WRITE
                   : access == EAccessReadWrite ? GENERIC_READ | GENERIC_WRITE
                                                : 0;
    DWORD disposition;
    if (open == EOpenExisting) disposition = OPEN_EXISTING;
    else if (open == EOpenCreate) disposition = CREATE_ALWAYS;
    else return false;
    DWORD share = shared ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    HANDLE h = CreateFileW(path, rights, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    m_handle = h;
    return true;
}

bool CBinaryFile::IsValid() { return m_handle != nullptr; }

void CBinaryFile::Close() {
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
}

void CBinaryFile::Write(const void* data, DWORD bytes) {
    if (!m_handle || !data || bytes == 0) return;
    DWORD written = 0;
    WriteFile(m_handle, data, bytes, &written, nullptr);
}

void CBinaryFile::FlushToDisk() {
    if (m_handle) FlushFileBuffers(m_handle);
}

DWORD CBinaryFile::Read(void* buffer, DWORD bytes) {
    if (!m_handle || !buffer) return 0;
    DWORD read = 0;
    if (!ReadFile(m_handle, buffer, bytes, &read, nullptr)) return 0;
    return read;
}

DWORD CBinaryFile::GetSize() {
    if (!m_handle) return 0;
    DWORD size = ::GetFileSize(m_handle, nullptr);
    return size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : size;
}

bool CBinaryFile::SetSize(DWORD size) {
    if (!m_handle) return false;
    LARGE_INTEGER to;
    to.QuadPart = size;
    return SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN) && SetEndOfFile(m_handle);
}

DWORD CBinaryFile::MoveToEndOfFile() {
    if (!m_handle) return 0;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    SetFilePointerEx(m_handle, zero, nullptr, FILE_END);
    return GetSize();
}

DWORD CBinaryFile::MoveFilePtr(LONG offset) {
    if (!m_handle) return 0;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN);
    return GetSize();
}

DWORD CBinaryFile::GetPosition() {
    if (!m_handle) return 0;
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_handle, zero, &pos, FILE_CURRENT)) return 0;
    return static_cast<DWORD>(pos.QuadPart);
}

DWORD CBinaryFile::ReadAndSwap32(DWORD* value) {
    if (!value) return 0;
    BYTE b[4];
    DWORD n = Read(b, sizeof b);
    if (n == sizeof b) *value = static_cast<DWORD>(b[0]) << 24 | static_cast<DWORD>(b[1]) << 16 | b[2] << 8 | b[3];
    return n;
}

DWORD CBinaryFile::ReadAndSwap64(UINT64* value) {
    if (!value) return 0;
    BYTE b[8];
    DWORD n = Read(b, sizeof b);
    if (n == sizeof b) {
        UINT64 v = 0;
        for (BYTE x : b) v = v << 8 | x;
        *value = v;
    }
    return n;
}

DWORD CBinaryFile::GetLatModifiedTime() {
    if (!m_handle) return 0;
    FILETIME written;
    SYSTEMTIME st;
    if (!GetFileTime(m_handle, nullptr, nullptr, &written) || !FileTimeToSystemTime(&written, &st)) return 0;
    // The UTC fields read as local standard time, as the stamp has always been made.
    tm t{};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    t.tm_isdst = 0;
    time_t seconds = mktime(&t);
    return seconds == static_cast<time_t>(-1) ? 0 : static_cast<DWORD>(seconds);
}
