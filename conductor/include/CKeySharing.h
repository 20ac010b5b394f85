// The shared network keys of the community: two tables of key id to key,
// each with the time stamp of its server version, downloaded from the
// application server over a connection of their own (CKeysRetriever) and
// written whole, encrypted, to a key file in the user's own folder. Nothing
// reads the files back: the tables start empty in every run.
//
// The exchange: a 50-byte request (the community packet header with mark 28
// and byte 17 zero, the table type at 36, a payload of 8 bytes: the local
// stamp of the table); the reply's 42-byte header (the same fields, the
// block's length N at 38), 12 bytes (the server's stamp, the entry count)
// and a block of N bytes whose entries, 69 bytes each, start at its offset
// 12. All numbers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

#include "CEncKey.h"
#include "ConductorApi.h"
#include "platform/WinTypes.h"

// The key tables: 1 follows the server's private-keys stamp, 2 its
// public-keys stamp.
enum eKeySharingTableType : uint16_t {
    KEY_SHARING_TABLE_PRIVATE = 1,
    KEY_SHARING_TABLE_PUBLIC = 2,
};

namespace NKeySharingWire {
constexpr uint8_t KEYS_MARK = 28;              // the first byte of request and reply
constexpr size_t KEYS_REQUEST_SIZE = 50;       // header and the 8-byte stamp
constexpr size_t KEYS_HEADER_SIZE = 42;        // the community packet header
constexpr size_t KEYS_COUNTS_SIZE = 12;        // the server's stamp (8) and the entry count (4)
constexpr size_t KEYS_REPLY_HEAD_SIZE = 54;    // header and counts
constexpr size_t KEYS_ENTRY_SIZE = 69;         // key id (4), key (64), operation (1)
constexpr size_t KEYS_ENTRIES_OFFSET = 12;     // where the entries start in the block
constexpr uint32_t KEYS_MAX_ENTRIES = 100000;  // the most a reply may carry
constexpr uint32_t KEYS_MAX_BLOCK = 12 + 69 * KEYS_MAX_ENTRIES;
constexpr uint8_t KEY_OPERATION_PUT = 1;  // add or replace; any other value deletes

// The request of one table.
CONDUCTOR_API void BuildKeysRequest(DWORD clientId, DWORD userId, DWORD sessionId, eKeySharingTableType type,
                                    UINT64 localStamp, unsigned char (&out)[KEYS_REQUEST_SIZE]);

// What the reply's first 54 bytes announce.
struct SKeysReplyHead {
    DWORD blockLength = 0;
    UINT64 stamp = 0;
    DWORD count = 0;
};
// The reply's head checked before anything of it is trusted: the mark, the
// session id and the table type must be the request's, the block must hold
// at least its 12 leading bytes and at most KEYS_MAX_BLOCK bytes, and the
// entries counted must lie inside it. False for a head that breaks a rule.
CONDUCTOR_API bool CheckKeysReplyHead(const unsigned char* head, size_t length, DWORD sessionId,
                                      eKeySharingTableType type, SKeysReplyHead& out);
}  // namespace NKeySharingWire

class CONDUCTOR_API CKeySharing {
public:
    // The key files, in the user's own folder.
    static constexpr const WCHAR* KEY_FILE_PRIVATE = u"ImageInfo1.dat";
    static constexpr const WCHAR* KEY_FILE_PUBLIC = u"ImageInfo2.dat";
    static constexpr size_t KEY_FILE_HEADER_SIZE = 24;
    static constexpr size_t KEY_FILE_ENTRY_SIZE = 72;  // u64 key id, then the 64-byte key

    CKeySharing() = default;
    CKeySharing(const CKeySharing&) = delete;
    CKeySharing& operator=(const CKeySharing&) = delete;

    UINT64 GetStamp(eKeySharingTableType type) const;
    // A copy of the table, ordered by id.
    std::map<UINT64, CEncKey> GetTable(eKeySharingTableType type) const;
    // A complete download: the table's stamp becomes the server's, and the
    // count entries (69 bytes each; the caller has checked that they lie in
    // the block received) are applied in order. An unknown type changes
    // nothing.
    void Apply(eKeySharingTableType type, UINT64 stamp, unsigned count, const unsigned char* entries);
    // Writes the whole table to its key file, encrypted, owner only, in one
    // step; false when the user's folder is refused or the write fails.
    bool WriteKeyFile(eKeySharingTableType type) const;
    // Both tables empty, both stamps 0.
    void Clear();

private:
    static int Index(eKeySharingTableType type) { return type == KEY_SHARING_TABLE_PRIVATE ? 0 : 1; }
    static bool IsKnown(eKeySharingTableType type) {
        return type == KEY_SHARING_TABLE_PRIVATE || type == KEY_SHARING_TABLE_PUBLIC;
    }

    mutable std::mutex m_lock;
    // Hashed: a reply of many entries is applied one lookup each; the id
    // order is made only where it matters, in the key file and in copies.
    std::unordered_map<UINT64, CEncKey> m_tables[2];
    UINT64 m_stamps[2] = {0, 0};
};

namespace NConductorGlobals {
// The process's two key tables.
CONDUCTOR_API extern CKeySharing KeySharing;
}  // namespace NConductorGlobals
