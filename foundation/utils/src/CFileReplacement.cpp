#include "CFileReplacement.h"

#include <atomic>

#include "platform/FileApi.h"
#include "platform/Sync.h"
#include "platform/Format.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

// A name taken by a replacement that was cut short is skipped; after this
// many taken names the save gives up.
constexpr int kTemporaryAttempts = 16;

std::atomic<unsigned> g_sequence{0};

}  // namespace

CFileReplacement::CFileReplacement(const WCHAR* target, DWORD attributes) : m_handle(INVALID_HANDLE_VALUE) {
    if (!target || !*target) return;
    m_target = target;
    for (int attempt = 0; attempt < kTemporaryAttempts && m_handle == INVALID_HANDLE_VALUE; ++attempt) {
        // Beside the target (one folder, so the move is one step), named
        // after it, this process and a sequence number.
        m_temp = m_target +
                 ZuvoStrFormatW(u".enc-%lu-%lu", GetCurrentProcessId(), static_cast<DWORD>(++g_sequence));
        m_handle = CreateFileW(m_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (m_handle == INVALID_HANDLE_VALUE) m_temp.clear();
}

CFileReplacement::~CFileReplacement() { Abandon(); }

bool CFileReplacement::IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }

bool CFileReplacement::Write(const void* data, size_t length) {
    if (!IsValid() || m_failed) return false;
    const auto* p = static_cast<const BYTE*>(data);
    while (length > 0) {
        DWORD part = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(m_handle, p, part, &written, nullptr) || written != part) {
            m_failed = true;
            return false;
        }
        p += part;
        length -= part;
    }
    return true;
}

bool CFileReplacement::Commit() {
    if (!IsValid() || m_failed) return false;
    bool flushed = FlushFileBuffers(m_handle) != FALSE;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!flushed || !MoveFileExW(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    return true;
}

void CFileReplacement::Abandon() {
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (!m_temp.empty()) {
        DWORD saved = GetLastError();
        DeleteFileW(m_temp.c_str());
        SetLastError(saved);
        m_temp.clear();
    }
}
