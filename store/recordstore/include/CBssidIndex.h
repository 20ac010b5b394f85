// The access-point database's index from a BSSID to its record: one flat,
// open-addressed table (linear probing, at most three quarters full), so
// that a lookup reads one or two adjacent entries of one array instead of a
// scattered hash node. Only growth allocates; a lookup, an update and an
// erase never do. Not locked: the database's lock guards it.
#pragma once

#include <cstdint>
#include <vector>

template <class Value>
class CBssidIndex {
public:
    // The BSSID's six bytes as a number (see CAPDatabase::BssidKey).
    using Key = uint64_t;

    Value* Find(Key key) const {
        if (m_entries.empty()) return nullptr;
        const Key stored = key | OCCUPIED;
        for (size_t at = Home(key);; at = (at + 1) & m_mask) {
            const SEntry& e = m_entries[at];
            if (e.key == stored) return e.value;
            if (e.key == 0) return nullptr;
        }
    }

    // Inserts or replaces; false when the table could not grow.
    bool Put(Key key, Value* value) {
        if ((m_count + 1) * 4 > m_entries.size() * 3 && !Grow()) return false;
        const Key stored = key | OCCUPIED;
        for (size_t at = Home(key);; at = (at + 1) & m_mask) {
            SEntry& e = m_entries[at];
            if (e.key == stored) {
                e.value = value;
                return true;
            }
            if (e.key == 0) {
                e = {stored, value};
                ++m_count;
                return true;
            }
        }
    }

    void Erase(Key key) {
        if (m_entries.empty()) return;
        const Key stored = key | OCCUPIED;
        size_t at = Home(key);
        while (m_entries[at].key != stored) {
            if (m_entries[at].key == 0) return;
            at = (at + 1) & m_mask;
        }
        // Backward shift: every later entry of the run that may move into
        // the hole does, so no lookup meets a gap before its entry.
        size_t hole = at;
        for (size_t next = (hole + 1) & m_mask; m_entries[next].key != 0; next = (next + 1) & m_mask) {
            const size_t home = Home(m_entries[next].key & ~OCCUPIED);
            // The entry may move when its home is not in (hole, next].
            const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (stays) continue;
            m_entries[hole] = m_entries[next];
            hole = next;
        }
        m_entries[hole] = {};
        --m_count;
    }

    void Clear() {
        m_entries.clear();
        m_mask = 0;
        m_count = 0;
    }
    size_t Size() const { return m_count; }

private:
    // BSSIDs are 48 bits: the top bit marks a used entry, so an all-zero
    // address is a key like any other.
    static constexpr Key OCCUPIED = Key(1) << 63;
    struct SEntry {
        Key key = 0;  // 0: empty
        Value* value = nullptr;
    };

    size_t Home(Key key) const {
        // Fibonacci hashing: addresses of one maker differ in their low bytes.
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    bool Grow() {
        std::vector<SEntry> old;
        old.swap(m_entries);
        const size_t size = old.empty() ? 64 : old.size() * 2;
        try {
            m_entries.assign(size, SEntry());
        } catch (...) {
            m_entries.swap(old);
            return false;
        }
        m_mask = size - 1;
        m_count = 0;
        for (const SEntry& e : old)
            if (e.key != 0) Put(e.key & ~OCCUPIED, e.value);
        return true;
    }

    std::vector<SEntry> m_entries;
    size_t m_mask = 0;
    size_t m_count = 0;
};
