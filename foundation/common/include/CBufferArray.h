// A fixed-size array of raw bytes with value semantics: MAC addresses, IPv4
// addresses, network names and keys travel between deliverables, in records
// and in files as exactly these bytes, so the object holds nothing else (no
// base class, no virtual operation, no further member).
#pragma once

#include <cstddef>
#include <string>

#include "CommonApi.h"
#include "platform/WinTypes.h"

class IBinaryFile;

template <class TArray>
class COMMON_API CBufferArray {
public:
    // Number of bytes held.
    static constexpr unsigned BUFFER_SIZE = sizeof(TArray);

    CBufferArray();
    CBufferArray(const TArray& bytes);
    // The value's first min(N, 8) bytes in little-endian order.
    CBufferArray(UINT64 value);

    CBufferArray& operator=(const TArray& bytes);
    CBufferArray& operator=(UINT64 value);
    // Narrows the text into the N bytes (byte for code unit); a text that
    // does not fit, or has a code unit above 255, leaves the array empty.
    CBufferArray& operator=(const WCHAR* text);

    bool operator==(const CBufferArray& other) const;
    bool operator!=(const CBufferArray& other) const;
    // Lexicographic over all N bytes read as unsigned values.
    bool operator<(CBufferArray other) const;

    UINT64 GetAsUINT64() const;
    UINT GetAsUINT() const;
    // Positions outside the array are ignored (SetAt) or read as 0 (GetAt).
    void SetAt(unsigned position, unsigned char value);
    unsigned char GetAt(unsigned position) const;
    bool IsEmpty() const;
    void Empty();

    // The N raw bytes at the file's current position. Read does not check how
    // many bytes arrived: bytes a short read did not fill keep their values.
    void Write(IBinaryFile* file) const;
    void Read(IBinaryFile* file);

    // All N bytes, zero bytes included.
    std::string GetAsStdString() const;

    operator TArray&() { return m_buffer; }
    operator const TArray&() const { return m_buffer; }
    operator char*() { return reinterpret_cast<char*>(m_buffer); }
    operator const char*() const { return reinterpret_cast<const char*>(m_buffer); }

protected:
    TArray m_buffer;
};

extern template class CBufferArray<unsigned char[6]>;
extern template class CBufferArray<unsigned char[8]>;
extern template class CBufferArray<unsigned char[32]>;
extern template class CBufferArray<unsigned char[64]>;

static_assert(sizeof(CBufferArray<unsigned char[6]>) == 6);
static_assert(sizeof(CBufferArray<unsigned char[8]>) == 8);
static_assert(sizeof(CBufferArray<unsigned char[32]>) == 32);
static_assert(sizeof(CBufferArray<unsigned char[64]>) == 64);
