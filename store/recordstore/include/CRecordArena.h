// Where the access-point database keeps its records: mapped blocks of 2 MiB, each
// record in a slot of whole cache lines, freed slots reused. A record is
// several kilobytes, so a knowledge base of thousands spans thousands of
// pages, and a scan merge that touches a few hundred of them spends its time
// on address translation; blocks after the first ask the kernel for huge
// pages, so that one translation covers hundreds of records. Small knowledge
// bases (one block) stay on ordinary pages. Not locked: the database's lock
// guards it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZUVO_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVO_ARENA_ASAN 1
#endif
#endif
// Under AddressSanitizer a free slot is poisoned: a read of a freed record is
// reported as it would be for the heap.
#if defined(ZUVO_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#define ZUVO_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZUVO_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZUVO_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ZUVO_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

template <class Record>
class CRecordArena {
public:
    CRecordArena() = default;
    CRecordArena(const CRecordArena&) = delete;
    CRecordArena& operator=(const CRecordArena&) = delete;
    // Every record must have been destroyed first.
    ~CRecordArena() {
        for (void* block : m_blocks) {
            ZUVO_ARENA_UNPOISON(block, BLOCK_BYTES);
            munmap(block, BLOCK_BYTES);
        }
    }

    // A new value-initialised record, or null when out of memory.
    Record* New() {
        if (m_free.empty() && !Grow()) return nullptr;
        void* slot = m_free.back();
        m_free.pop_back();
        ZUVO_ARENA_UNPOISON(slot, SLOT_BYTES);
        try {
            return new (slot) Record();
        } catch (...) {
            Release(slot);
            return nullptr;
        }
    }

    void Delete(Record* record) {
        if (!record) return;
        record->~Record();
        Release(record);
    }

private:
    static constexpr size_t BLOCK_BYTES = size_t(2) << 20;
    static constexpr size_t LINE = 64;
    static constexpr size_t SLOT_BYTES = (sizeof(Record) + LINE - 1) / LINE * LINE;
    static constexpr size_t SLOTS_PER_BLOCK = BLOCK_BYTES / SLOT_BYTES;
    static_assert(SLOTS_PER_BLOCK > 0 && alignof(Record) <= LINE);

    void Release(void* slot) {
        ZUVO_ARENA_POISON(slot, SLOT_BYTES);
        m_free.push_back(slot);
    }

    bool Grow() {
        try {
            m_free.reserve(m_free.size() + SLOTS_PER_BLOCK);
            m_blocks.reserve(m_blocks.size() + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Mapped directly, twice the size, and trimmed to an aligned block:
        // the heap's aligned allocation would keep the slack mapped.
        void* raw = mmap(nullptr, 2 * BLOCK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + BLOCK_BYTES - 1) & ~(uintptr_t(BLOCK_BYTES) - 1);
        if (aligned > start) munmap(raw, aligned - start);
        if (start + 2 * BLOCK_BYTES > aligned + BLOCK_BYTES)
            munmap(reinterpret_cast<void*>(aligned + BLOCK_BYTES), start + BLOCK_BYTES - aligned);
        void* block = reinterpret_cast<void*>(aligned);
        if (!m_blocks.empty()) madvise(block, BLOCK_BYTES, MADV_HUGEPAGE);  // a hint: ordinary pages otherwise
        m_blocks.push_back(block);
        char* bytes = static_cast<char*>(block);
        // Handed out lowest first.
        for (size_t i = SLOTS_PER_BLOCK; i-- > 0;) Release(bytes + i * SLOT_BYTES);
        return true;
    }

    std::vector<void*> m_blocks;
    std::vector<void*> m_free;
};
