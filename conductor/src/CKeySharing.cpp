#include "CKeySharing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CPrefFile.h"
#include "ConductorTrace.h"
#include "NFileOpers.h"

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_KEY_SHARING;

enum EKeySharingTrace : unsigned {
    MSG_DELETE_UNKNOWN = 1,
    MSG_NO_USER_FOLDER = 2,
    MSG_WRITE_FAILED = 3,
    MSG_APPLIED = 4,
};

uint64_t ReadLe(const unsigned char* at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

void WriteLe(unsigned char* at, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A key file: encrypted as the credential files are, the owner's alone from
// its first byte, replaced in one step.
class CKeyFile : public CPrefFile {
public:
    explicit CKeyFile(const WCHAR* path) {
        KeepToOwner();
        UsePassPhrase(NPassPhrases::PASS_PHRASE_PER_USER);
        m_encryptedPath = path;
        m_plainPath = path;
        m_plainPath += u".enc";
    }
    bool Write(const std::vector<unsigned char>& plain) {
        return EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
    }
};

}  // namespace

namespace NConductorGlobals {
CKeySharing KeySharing;
}  // namespace NConductorGlobals

namespace NKeySharingWire {

void BuildKeysRequest(DWORD clientId, DWORD userId, DWORD sessionId, eKeySharingTableType type, UINT64 localStamp,
                      unsigned char (&out)[KEYS_REQUEST_SIZE]) {
    // The community packet header with its own mark and byte 17 zero.
    std::memset(out, 0, sizeof out);
    out[0] = KEYS_MARK;
    WriteLe(out + 1, clientId, 4);
    WriteLe(out + 5, userId, 4);
    out[18] = 2;
    WriteLe(out + 19, 3, 4);
    WriteLe(out + 23, sessionId, 4);
    out[27] = 5;
    WriteLe(out + 28, 6, 4);
    WriteLe(out + 32, 7, 4);
    WriteLe(out + 36, type, 2);
    WriteLe(out + 38, 8, 4);  // the payload: the stamp
    WriteLe(out + 42, localStamp, 8);
}

bool CheckKeysReplyHead(const unsigned char* head, size_t length, DWORD sessionId, eKeySharingTableType type,
                        SKeysReplyHead& out) {
    if (!head || length < KEYS_REPLY_HEAD_SIZE) return false;
    if (head[0] != KEYS_MARK || ReadLe(head + 23, 4) != sessionId || ReadLe(head + 36, 2) != type) return false;
    out.blockLength = static_cast<DWORD>(ReadLe(head + 38, 4));
    out.stamp = ReadLe(head + KEYS_HEADER_SIZE, 8);
    out.count = static_cast<DWORD>(ReadLe(head + KEYS_HEADER_SIZE + 8, 4));
    if (out.blockLength < KEYS_ENTRIES_OFFSET || out.blockLength > KEYS_MAX_BLOCK) return false;
    return out.count <= (out.blockLength - KEYS_ENTRIES_OFFSET) / KEYS_ENTRY_SIZE;
}

}  // namespace NKeySharingWire

UINT64 CKeySharing::GetStamp(eKeySharingTableType type) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return IsKnown(type) ? m_stamps[Index(type)] : 0;
}

std::map<UINT64, CEncKey> CKeySharing::GetTable(eKeySharingTableType type) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!IsKnown(type)) return {};
    const auto& table = m_tables[Index(type)];
    return std::map<UINT64, CEncKey>(table.begin(), table.end());
}

void CKeySharing::Apply(eKeySharingTableType type, UINT64 stamp, unsigned count, const unsigned char* entries) {
    if (!IsKnown(type) || (count && !entries)) return;
    std::lock_guard<std::mutex> hold(m_lock);
    std::unordered_map<UINT64, CEncKey>& table = m_tables[Index(type)];
    m_stamps[Index(type)] = stamp;
    // Room for every put at once: no rehash while the entries go in.
    table.reserve(table.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = entries + static_cast<size_t>(i) * NKeySharingWire::KEYS_ENTRY_SIZE;
        // A 32-bit id on the wire, kept with a zero high half.
        const UINT64 id = ReadLe(entry, 4);
        if (entry[68] == NKeySharingWire::KEY_OPERATION_PUT) {
            const unsigned char(&bytes)[64] = *reinterpret_cast<const unsigned char(*)[64]>(entry + 4);
            table[id] = CEncKey(bytes);
        } else if (table.erase(id) == 0) {
            CAP_TRACE(LOG_LEVEL_WARNING, MSG_DELETE_UNKNOWN, "%u|%u|", static_cast<unsigned>(type),
                      static_cast<unsigned>(id));
        }
    }
    // Ids and counts only: the keys are secrets.
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_APPLIED, "%u|%u|%u|", static_cast<unsigned>(type), count,
              static_cast<unsigned>(table.size()));
}

bool CKeySharing::WriteKeyFile(eKeySharingTableType type) const {
    if (!IsKnown(type)) return false;
    std::vector<unsigned char> plain;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::unordered_map<UINT64, CEncKey>& table = m_tables[Index(type)];
        // The file lists the keys by ascending id.
        std::vector<const std::pair<const UINT64, CEncKey>*> ordered;
        ordered.reserve(table.size());
        for (const auto& entry : table) ordered.push_back(&entry);
        std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        plain.assign(KEY_FILE_HEADER_SIZE + table.size() * KEY_FILE_ENTRY_SIZE, 0);
        // Words 0 and 20 are reserved: written as 0.
        WriteLe(plain.data() + 8, m_stamps[Index(type)], 8);
        WriteLe(plain.data() + 16, table.size(), 4);
        unsigned char* at = plain.data() + KEY_FILE_HEADER_SIZE;
        for (const auto* entry : ordered) {
            WriteLe(at, entry->first, 8);
            std::memcpy(at + 8, static_cast<const char*>(entry->second), 64);
            at += KEY_FILE_ENTRY_SIZE;
        }
    }
    // By absolute path into the user's own folder, never the current one.
    const std::u16string path = NFileOpers::GetUserFullPath(Index(type) == 0 ? KEY_FILE_PRIVATE : KEY_FILE_PUBLIC);
    bool written = false;
    if (path.empty()) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_NO_USER_FOLDER, "%u|", static_cast<unsigned>(type));
    } else {
        CKeyFile file(path.c_str());
        written = file.Write(plain);
        if (!written) CAP_TRACE(LOG_LEVEL_ERROR, MSG_WRITE_FAILED, "%u|", static_cast<unsigned>(type));
    }
    std::fill(plain.begin(), plain.end(), static_cast<unsigned char>(0));
    return written;
}

void CKeySharing::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& table : m_tables) table.clear();
    m_stamps[0] = m_stamps[1] = 0;
}
