#include "PackageMemory.h"

#include <sys/mman.h>

namespace zuvo::setup {

PackageMemory::PackageMemory(size_t capacity) {
    void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    m_base = static_cast<char*>(p);
    m_capacity = capacity;
    // Only a hint: without huge pages the mapping works the same.
    madvise(m_base, m_capacity, MADV_HUGEPAGE);
}

PackageMemory::~PackageMemory() {
    if (m_base) munmap(m_base, m_capacity);
}

char* PackageMemory::Take(size_t size) {
    if (!m_base || size > m_capacity - m_used) return nullptr;
    char* p = m_base + m_used;
    m_last = m_used;
    // Each piece starts on a 64-byte boundary, as the copies into it like.
    const size_t padded = (size + 63) & ~size_t{63};
    m_used += padded <= m_capacity - m_used ? padded : m_capacity - m_used;
    return p;
}

void PackageMemory::GiveBack(char* p, size_t used) {
    if (!m_base || p != m_base + m_last) return;
    const size_t padded = (used + 63) & ~size_t{63};
    if (padded < m_used - m_last) m_used = m_last + padded;
}

}  // namespace zuvo::setup
