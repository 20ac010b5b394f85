// Heap blocks for the trace logger's records, recycled between the threads
// that fill them and the writer that empties them. A record is made on the
// caller's thread and freed on the writer's, so the allocator would never
// find a freed block in the caller's own cache and would take its slow,
// locked path for every record; recycled blocks keep that off the caller's
// thread. Each thread keeps a few blocks of its own, refilled a handful at a
// time from a shared list that the writer fills after each batch.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

class CLogRecordPool {
public:
    // Bytes of one block: most records fit whole; a longer one gets a heap
    // block of its own size.
    static constexpr size_t BLOCK_BYTES = 160;

    // The process's pool; never destroyed, since threads may still return
    // their blocks while the process exits.
    static CLogRecordPool& Instance();

    // On any thread: a block of BLOCK_BYTES, or null when memory runs out.
    char* Take();
    // On the writer: blocks it has emptied go back to the shared list (up to
    // its bound; the rest are freed), and the vector is emptied.
    void GiveBack(std::vector<char*>& blocks);

private:
    friend struct CLogRecordPoolThreadCache;
    // Blocks kept in the shared list at most (2.5 MiB): as many records as
    // a busy batch holds, so that a steady stream of records is served from
    // recycled blocks.
    static constexpr size_t MAX_SHARED_BLOCKS = 16384;
    // Blocks a thread takes from the shared list at once.
    static constexpr size_t REFILL_BLOCKS = 64;

    std::mutex m_lock;
    std::vector<char*> m_shared;
};
