// A binary file held in memory: what is written is appended to a byte
// buffer, so that a store can build its whole file first and then replace
// the file on disk in one step that reports every failure. Reading, sizes
// and positions work on the same buffer.
#pragma once

#include <algorithm>
#include <string>

#include "IBinaryFile.h"

class CMemoryFile : public IBinaryFile {
public:
    const std::string& Bytes() const { return m_bytes; }

    bool Create(const WCHAR*, EAccessType, EOpenType, bool) override { return true; }
    bool IsValid() override { return true; }
    void Close() override {}
    void Write(const void* data, DWORD bytes) override {
        if (!data || bytes == 0) return;
        if (m_position > m_bytes.size()) m_bytes.resize(m_position, '\0');
        m_bytes.replace(m_position, std::min<size_t>(bytes, m_bytes.size() - m_position),
                        static_cast<const char*>(data), bytes);
        m_position += bytes;
    }
    void FlushToDisk() override {}
    DWORD Read(void* buffer, DWORD bytes) override {
        if (!buffer || m_position >= m_bytes.size()) return 0;
        DWORD n = static_cast<DWORD>(std::min<size_t>(bytes, m_bytes.size() - m_position));
        m_bytes.copy(static_cast<char*>(buffer), n, m_position);
        m_position += n;
        return n;
    }
    DWORD GetSize() override { return static_cast<DWORD>(m_bytes.size()); }
    bool SetSize(DWORD size) override {
        m_bytes.resize(size, '\0');
        m_position = size;
        return true;
    }
    DWORD MoveToEndOfFile() override {
        m_position = m_bytes.size();
        return GetSize();
    }
    DWORD MoveFilePtr(LONG offset) override {
        m_position = offset < 0 ? 0 : static_cast<size_t>(offset);
        return GetSize();
    }
    DWORD GetPosition() override { return static_cast<DWORD>(m_position); }
    DWORD ReadAndSwap32(DWORD* value) override {
        BYTE b[4];
        DWORD n = Read(b, sizeof b);
        if (value && n == sizeof b)
            *value = static_cast<DWORD>(b[0]) << 24 | static_cast<DWORD>(b[1]) << 16 | b[2] << 8 | b[3];
        return n;
    }
    DWORD ReadAndSwap64(UINT64* value) override {
        BYTE b[8];
        DWORD n = Read(b, sizeof b);
        if (value && n == sizeof b) {
            UINT64 v = 0;
            for (BYTE x : b) v = v << 8 | x;
            *value = v;
        }
        return n;
    }
    DWORD GetLatModifiedTime() override { return 0; }

private:
    std::string m_bytes;
    size_t m_position = 0;
};
