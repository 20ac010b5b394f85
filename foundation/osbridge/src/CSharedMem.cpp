#include "CSharedMem.h"

#include <string>

#include "platform/SharedMemory.h"

CSharedMem::CSharedMem() { m_name[0] = 0; }

CSharedMem::~CSharedMem() { Close(); }

bool CSharedMem::Open(const WCHAR* name, DWORD size, bool readOnly) {
    if (m_view) return true;
    if (name) {
        size_t n = 0;
        for (; n < MAX_PATH - 1 && name[n]; ++n) m_name[n] = name[n];
        m_name[n] = 0;
    }
    const bool named = m_name[0] != 0;
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, readOnly ? PAGE_READONLY : PAGE_READWRITE, 0, size,
                                   named ? m_name : nullptr);
    if (!m_mapping) return false;
    m_view = MapViewOfFile(m_mapping, readOnly ? FILE_MAP_READ : FILE_MAP_WRITE, 0, 0, size);
    if (!m_view) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        return false;
    }
    std::u16string mutexName;
    if (named) mutexName = std::u16string(m_name) + u"_MUTEX";
    if (!m_mutex.Create(named ? mutexName.c_str() : nullptr)) {
        UnmapViewOfFile(m_view);
        m_view = nullptr;
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        return false;
    }
    // A block made anew is zero-filled by the platform when it is made, before
    // any other process can open it. Zeroing it again here could wipe what
    // another process wrote in the meantime.
    return true;
}

void CSharedMem::Close() {
    if (m_view) UnmapViewOfFile(m_view);
    m_view = nullptr;
    if (m_mapping) CloseHandle(m_mapping);
    m_mapping = nullptr;
    m_mutex.Close();
}

bool CSharedMem::IsOpen() const { return m_view != nullptr; }

void* CSharedMem::Mem() const { return m_view; }

CConMutex& CSharedMem::GetMutex() { return m_mutex; }

const WCHAR* CSharedMem::GetName() const { return m_name; }
