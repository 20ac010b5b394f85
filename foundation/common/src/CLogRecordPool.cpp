#include "CLogRecordPool.h"

#include <new>

namespace {
// Set once a thread's cache is gone: a trace made later in that thread (a
// static object's destructor at exit runs after the main thread's
// thread-locals) takes its block from the shared list instead.
thread_local bool t_cacheGone = false;
}  // namespace

// A thread's own blocks; returned to the shared list when the thread ends.
struct CLogRecordPoolThreadCache {
    std::vector<char*> blocks;
    ~CLogRecordPoolThreadCache() {
        t_cacheGone = true;
        CLogRecordPool::Instance().GiveBack(blocks);
    }
};

namespace {
thread_local CLogRecordPoolThreadCache t_cache;
}  // namespace

CLogRecordPool& CLogRecordPool::Instance() {
    static CLogRecordPool& pool = *new CLogRecordPool;
    return pool;
}

char* CLogRecordPool::Take() {
    if (t_cacheGone) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_shared.empty()) return new (std::nothrow) char[BLOCK_BYTES];
        char* block = m_shared.back();
        m_shared.pop_back();
        return block;
    }
    std::vector<char*>& mine = t_cache.blocks;
    if (mine.empty()) {
        std::lock_guard<std::mutex> hold(m_lock);
        size_t n = m_shared.size() < REFILL_BLOCKS ? m_shared.size() : REFILL_BLOCKS;
        mine.insert(mine.end(), m_shared.end() - static_cast<std::ptrdiff_t>(n), m_shared.end());
        m_shared.resize(m_shared.size() - n);
    }
    if (mine.empty()) return new (std::nothrow) char[BLOCK_BYTES];
    char* block = mine.back();
    mine.pop_back();
    return block;
}

void CLogRecordPool::GiveBack(std::vector<char*>& blocks) {
    if (blocks.empty()) return;
    size_t kept = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        kept = m_shared.size() < MAX_SHARED_BLOCKS ? MAX_SHARED_BLOCKS - m_shared.size() : 0;
        if (kept > blocks.size()) kept = blocks.size();
        m_shared.insert(m_shared.end(), blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    for (size_t i = kept; i < blocks.size(); ++i) delete[] blocks[i];
    blocks.clear();
}
