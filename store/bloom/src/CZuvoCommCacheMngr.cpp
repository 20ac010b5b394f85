#include "CZuvoCommCacheMngr.h"

#include <cstring>
#include <new>

namespace {
// How many slots a manager may hold per kind.
constexpr int MAX_FILES_PER_KIND = 1000;
}  // namespace

CZuvoCommCacheMngr* CZuvoCommCacheMngr::Create(int filesPerKind, bool multiFile,
                                               CZuvoCommCacheFactory::NewHandler newHandler,
                                               CZuvoCommCacheFactory::DeleteHandler deleteHandler,
                                               CZuvoCommCacheFactory::NewMD5 newMD5,
                                               CZuvoCommCacheFactory::DeleteMD5 deleteMD5) {
    if (filesPerKind < 1 || filesPerKind > MAX_FILES_PER_KIND) return nullptr;
    CZuvoCommCacheMngr* manager = new (std::nothrow) CZuvoCommCacheMngr(
        filesPerKind, multiFile, CZuvoCommCacheFactory(newHandler, deleteHandler, newMD5, deleteMD5));
    if (manager && !manager->CreateFiltersArray()) {
        delete manager;
        return nullptr;
    }
    return manager;
}

CZuvoCommCacheMngr::CZuvoCommCacheMngr(int filesPerKind, bool multiFile, const CZuvoCommCacheFactory& factory)
    : m_filesPerKind(filesPerKind), m_multiFile(multiFile), m_factory(factory) {}

CZuvoCommCacheMngr::~CZuvoCommCacheMngr() { DeleteBloomFilters(); }

bool CZuvoCommCacheMngr::CreateFiltersArray() {
    m_slots = new (std::nothrow) CZuvoBloomFilter*[EZuvoApKinds * m_filesPerKind]();
    return m_slots != nullptr;
}

void CZuvoCommCacheMngr::DeleteBloomFilters() {
    if (!m_slots) return;
    for (int i = 0; i < EZuvoApKinds * m_filesPerKind; ++i) delete m_slots[i];
    delete[] m_slots;
    m_slots = nullptr;
}

EZuvoApTypes CZuvoCommCacheMngr::DetermineApTypeByFileName(const char* path) {
    if (!path) return EZuvoApIgnored;
    const char* name = std::strrchr(path, '\\');
    name = name ? name + 1 : path;
    switch (*name) {
    case 'V':
    case 'v': return EZuvoApVerified;
    case 'C':
    case 'c': return EZuvoApCaptive;
    case 'A':
    case 'a': return EZuvoApThird;
    default: return EZuvoApIgnored;
    }
}

int CZuvoCommCacheMngr::GetFileIndex(const char* path, EZuvoApTypes kind) {
    for (int i = 0; i < m_filesPerKind; ++i)
        if (Slot(kind, i) && Slot(kind, i)->ComparePath(path)) return i;
    return -1;
}

int CZuvoCommCacheMngr::GetLastIndex(EZuvoApTypes kind) const {
    for (int i = 0; i < m_filesPerKind; ++i)
        if (!m_slots[kind * m_filesPerKind + i]) return i;
    return -1;
}

int CZuvoCommCacheMngr::Count(EZuvoApTypes kind) const {
    if (kind < 0 || kind >= EZuvoApKinds) return 0;
    int index = GetLastIndex(kind);
    return index < 0 ? m_filesPerKind : index;
}

const CZuvoBloomFilter* CZuvoCommCacheMngr::GetAt(EZuvoApTypes kind, int index) const {
    if (kind < 0 || kind >= EZuvoApKinds || index < 0 || index >= m_filesPerKind) return nullptr;
    return m_slots[kind * m_filesPerKind + index];
}

void CZuvoCommCacheMngr::SetCurrent(int index, EZuvoApTypes kind) {
    CZuvoBloomFilter* current = Slot(kind, 0);
    Slot(kind, 0) = Slot(kind, index);
    Slot(kind, index) = current;
}

int CZuvoCommCacheMngr::RemoveOldestFile(EZuvoApTypes kind) {
    // The oldest file gives way: the smallest modification time above 0
    // (on equal times the lowest slot).
    int chosen = -1, chosenTime = 0;
    for (int i = 0; i < m_filesPerKind; ++i) {
        CZuvoBloomFilter* filter = Slot(kind, i);
        if (!filter) continue;
        int modified = filter->ModifiedSecSince1970InUTC();
        if (modified > 0 && (chosen < 0 || modified < chosenTime)) {
            chosen = i;
            chosenTime = modified;
        }
    }
    if (chosen < 0) {
        m_lastError = EZuvo_CC_NoSlot;
        return -1;
    }
    m_lastError = Slot(kind, chosen)->DeleteFileW();
    delete Slot(kind, chosen);
    Slot(kind, chosen) = nullptr;
    return chosen;
}

EZuvo_CC_Errs CZuvoCommCacheMngr::AddOrSetFileAsCurrent(const char* path, bool reload) {
    EZuvoApTypes kind = DetermineApTypeByFileName(path);
    if (kind == EZuvoApIgnored) return EZuvo_CC_Success;
    int slot = GetFileIndex(path, kind);
    if (slot < 0) {
        slot = GetLastIndex(kind);
        if (slot < 0) slot = RemoveOldestFile(kind);
        if (slot < 0) {
            m_lastError = EZuvo_CC_NoSlot;
            return EZuvo_CC_NoSlot;
        }
    } else if (reload) {
        ResetBlackList();
        delete Slot(kind, slot);
        Slot(kind, slot) = nullptr;
    } else if (Slot(kind, slot)->GetErrCode() == EZuvo_CC_Success) {
        SetCurrent(slot, kind);
        return EZuvo_CC_Success;
    } else {
        delete Slot(kind, slot);
        Slot(kind, slot) = nullptr;
    }
    CZuvoBloomFilter* filter = CZuvoBloomFilter::Create(path, &m_factory);
    if (!filter) {
        m_lastError = EZuvo_CC_NoMemory;
        return EZuvo_CC_NoMemory;
    }
    Slot(kind, slot) = filter;
    ResetBlackList();
    return filter->GetErrCode();
}

EZuvo_CC_Errs CZuvoCommCacheMngr::AddDownloadedFileAndRename(const char* downloaded, const char* target) {
    if (!m_factory.IsComplete()) return EZuvo_CC_NoMemory;
    MZuvoFileHandler* source = m_factory.m_newHandler(downloaded);
    MZuvoFileHandler* destination = m_factory.m_newHandler(target);
    auto release = [this, &source, &destination] {
        if (source) m_factory.m_deleteHandler(source);
        if (destination) m_factory.m_deleteHandler(destination);
    };
    if (!source || !destination) {
        release();
        return EZuvo_CC_NoMemory;
    }
    EZuvoApTypes kind = DetermineApTypeByFileName(target);
    if (kind == EZuvoApIgnored) {
        release();
        return EZuvo_CC_Success;
    }
    // The download is checked before it goes near the file in place: a
    // damaged one (cut short, a header that does not fit) is removed, and
    // the partition in place keeps answering.
    EZuvo_CC_Errs checked = source->OpenFileForReadShare();  // a missing or empty download: -2
    if (checked == EZuvo_CC_Success) {
        CZuvoBloomFilter* check = CZuvoBloomFilter::Create(downloaded, &m_factory);
        checked = check ? check->GetErrCode() : EZuvo_CC_NoMemory;
        delete check;
    }
    if (checked != EZuvo_CC_Success) {
        source->DeleteFileW();
        release();
        m_lastError = checked;
        return checked;
    }
    // Then it is copied next to the target and renamed over it, so the
    // file in place is replaced only by a complete copy: a failed copy keeps
    // the previous partition. The platform's copy writes a temporary file
    // and renames it over the target.
    EZuvo_CC_Errs copied = source->CopyTo(target);
    source->DeleteFileW();
    release();
    if (copied != EZuvo_CC_Success) return copied;
    return AddOrSetFileAsCurrent(target, true);
}

bool CZuvoCommCacheMngr::IsExists(const unsigned char* mac, EZuvoApTypes kind) {
    if (!mac || kind < 0 || kind >= EZuvoApKinds || IsInBlackList(mac)) return false;
    if (!m_multiFile) return Slot(kind, 0) && Slot(kind, 0)->IsMacExists(mac);
    for (int i = 0; i < m_filesPerKind; ++i)
        if (Slot(kind, i) && Slot(kind, i)->IsMacExists(mac)) return true;
    return false;
}

bool CZuvoCommCacheMngr::CompareMacs(const unsigned char* a, const unsigned char* b) {
    return std::memcmp(a, b, 6) == 0;
}

bool CZuvoCommCacheMngr::IsInBlackList(const unsigned char* mac) const {
    for (int i = 0; i < m_blackListCount; ++i)
        if (CompareMacs(m_blackList[i], mac)) return true;
    return false;
}

void CZuvoCommCacheMngr::AddToBlackList(const unsigned char* mac) {
    if (!mac || IsInBlackList(mac)) return;
    if (m_blackListNext >= BLACK_LIST_SIZE) m_blackListNext = 0;
    std::memcpy(m_blackList[m_blackListNext++], mac, 6);
    if (m_blackListCount < BLACK_LIST_SIZE) ++m_blackListCount;
}

void CZuvoCommCacheMngr::ResetBlackList() {
    m_blackListNext = 0;
    m_blackListCount = 0;
}

EZuvo_CC_Errs CZuvoCommCacheMngr::GetLastErr() {
    EZuvo_CC_Errs error = m_lastError;
    m_lastError = EZuvo_CC_Success;
    return error;
}
