/*
 * Holds one Win32 handle to an existing file. Open turns flag bits into access and share modes and
 * stores the handle, which GetLength and Read use until Close or the destructor releases it;
 * INVALID_HANDLE_VALUE marks the closed state.
 */
#include "platform/ui/afx/CFile.h"

#include "platform/WinError.h"

namespace {

DWORD AccessOf(UINT flags) {
    switch (flags & 0x3u) {
    case CFile::modeWrite: return GENERIC_WRITE;
    case CFile::modeReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

// The share mode names what the opener denies others; the file call takes
// what it lets them do.
DWORD ShareOf(UINT flags) {
    switch (flags & 0x70u) {
    case CFile::shareExclusive: return 0;
    case CFile::shareDenyWrite: return FILE_SHARE_READ;
    case CFile::shareDenyRead: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

}  // namespace

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCWSTR path, UINT openFlags) {
    // Opening again gives up the old handle first, even when the new open then fails.
    Close();
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    m_hFile = CreateFileW(path, AccessOf(openFlags), ShareOf(openFlags), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    return m_hFile != INVALID_HANDLE_VALUE;
}

ULONGLONG CFile::GetLength() const {
    if (m_hFile == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    // Zero stands for a failed query as well as for an empty file.
    if (!GetFileSizeEx(m_hFile, &size) || size.QuadPart < 0) return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_hFile == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) return 0;
    return read;
}

void CFile::Close() {
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_hFile);
    // Resetting the handle makes a repeated Close, such as the destructor's, do nothing.
    m_hFile = INVALID_HANDLE_VALUE;
}
