#include "CBufferArray.h"

#include <cstring>

#include "IBinaryFile.h"
#include "NStrOpers.h"

template <class TArray>
CBufferArray<TArray>::CBufferArray() {
    Empty();
}

template <class TArray>
CBufferArray<TArray>::CBufferArray(const TArray& bytes) {
    std::memcpy(m_buffer, bytes, BUFFER_SIZE);
}

template <class TArray>
CBufferArray<TArray>::CBufferArray(UINT64 value) {
    *this = value;
}

template <class TArray>
CBufferArray<TArray>& CBufferArray<TArray>::operator=(const TArray& bytes) {
    std::memmove(m_buffer, bytes, BUFFER_SIZE);
    return *this;
}

template <class TArray>
CBufferArray<TArray>& CBufferArray<TArray>::operator=(UINT64 value) {
    Empty();
    for (unsigned i = 0; i < BUFFER_SIZE && i < 8; ++i) m_buffer[i] = static_cast<unsigned char>(value >> (8 * i));
    return *this;
}

template <class TArray>
CBufferArray<TArray>& CBufferArray<TArray>::operator=(const WCHAR* text) {
    // Zeroed first, so that the bytes after a shorter text never keep an
    // earlier value: equal texts must give equal arrays for ordering,
    // comparison and the stored files.
    Empty();
    if (text) NStrOpers::UnicodeToAnsi(text, static_cast<int>(BUFFER_SIZE), reinterpret_cast<char*>(m_buffer));
    return *this;
}

template <class TArray>
bool CBufferArray<TArray>::operator==(const CBufferArray& other) const {
    return std::memcmp(m_buffer, other.m_buffer, BUFFER_SIZE) == 0;
}

template <class TArray>
bool CBufferArray<TArray>::operator!=(const CBufferArray& other) const {
    return !(*this == other);
}

template <class TArray>
bool CBufferArray<TArray>::operator<(CBufferArray other) const {
    // memcmp compares as unsigned bytes, first difference decides.
    return std::memcmp(m_buffer, other.m_buffer, BUFFER_SIZE) < 0;
}

template <class TArray>
UINT64 CBufferArray<TArray>::GetAsUINT64() const {
    UINT64 value = 0;
    for (unsigned i = 0; i < BUFFER_SIZE && i < 8; ++i) value |= static_cast<UINT64>(m_buffer[i]) << (8 * i);
    return value;
}

template <class TArray>
UINT CBufferArray<TArray>::GetAsUINT() const {
    return static_cast<UINT>(m_buffer[0]) | static_cast<UINT>(m_buffer[1]) << 8 | static_cast<UINT>(m_buffer[2]) << 16 |
           static_cast<UINT>(m_buffer[3]) << 24;
}

template <class TArray>
void CBufferArray<TArray>::SetAt(unsigned position, unsigned char value) {
    if (position < BUFFER_SIZE) m_buffer[position] = value;
}

template <class TArray>
unsigned char CBufferArray<TArray>::GetAt(unsigned position) const {
    return position < BUFFER_SIZE ? m_buffer[position] : 0;
}

template <class TArray>
bool CBufferArray<TArray>::IsEmpty() const {
    for (unsigned char b : m_buffer)
        if (b) return false;
    return true;
}

template <class TArray>
void CBufferArray<TArray>::Empty() {
    std::memset(m_buffer, 0, BUFFER_SIZE);
}

template <class TArray>
void CBufferArray<TArray>::Write(IBinaryFile* file) const {
    if (file) file->Write(m_buffer, BUFFER_SIZE);
}

template <class TArray>
void CBufferArray<TArray>::Read(IBinaryFile* file) {
    if (file) file->Read(m_buffer, BUFFER_SIZE);
}

template <class TArray>
std::string CBufferArray<TArray>::GetAsStdString() const {
    return std::string(reinterpret_cast<const char*>(m_buffer), BUFFER_SIZE);
}

template class CBufferArray<unsigned char[6]>;
template class CBufferArray<unsigned char[8]>;
template class CBufferArray<unsigned char[32]>;
template class CBufferArray<unsigned char[64]>;
