#include "CDNSFile.h"

#include <vector>

#include "CLogger.h"
#include "NFileOpers.h"
#include "platform/OutsideHosts.h"

namespace {

constexpr unsigned FILE_ID = 274;
constexpr unsigned MSG_LOAD = 935;
constexpr unsigned MSG_SAVE = 936;

// The table entry behind each slot, in slot order.
constexpr std::string_view SLOT_ENTRIES[] = {
    zuvo::net::hosts::kServer,    // the service's gatekeeper server
    zuvo::net::hosts::kWeb,       // the service's web server
    zuvo::net::hosts::kProbeOne,  // a first public site
    zuvo::net::hosts::kProbeTwo,  // a second public site
};

constexpr size_t SLOT_BYTES = 4;

}  // namespace

const WCHAR* const CDNSFile::Resolve_FILE = u"ZuvoResolve.inf";
const WCHAR* const CDNSFile::Resolve_FILE_UNENCRYPTED = u"ZuvoResolve.inf.enc";

CDNSFile& CDNSFile::GetInstance() {
    static CDNSFile instance;
    return instance;
}

CDNSFile::CDNSFile() {
    static_assert(sizeof SLOT_ENTRIES / sizeof SLOT_ENTRIES[0] == SLOTS);
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    for (int i = 0; i < SLOTS; ++i) {
        zuvo::net::HostPort standard;
        if (zuvo::net::OutsideHostDefault(SLOT_ENTRIES[i], standard)) m_hosts[i] = standard.host;
    }
}

CDNSFile::~CDNSFile() = default;

void CDNSFile::SetPrefsPath() {
    m_encryptedPath = NFileOpers::GetFullPath(Resolve_FILE);
    m_plainPath = NFileOpers::GetFullPath(Resolve_FILE_UNENCRYPTED);
}

int CDNSFile::SlotOf(const char* host) const {
    if (!host || !*host) return -1;
    for (int i = 0; i < SLOTS; ++i)
        if (!m_hosts[i].empty() && m_hosts[i] == host) return i;
    return -1;
}

void CDNSFile::Load() {
    CLogger::GetInstance().LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOAD, "");
    std::lock_guard<std::mutex> g(m_lock);
    SetPrefsPath();
    if (!NFileOpers::FileExists(m_encryptedPath.c_str())) return;
    std::vector<BYTE> plain;
    if (!DecryptToMemory(plain)) return;
    FillSlots(plain);
}

void CDNSFile::LoadFromBytes(const BYTE* sealed, size_t size) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<BYTE> plain;
    if (!DecryptBytes(sealed, size, plain)) return;
    FillSlots(plain);
}

void CDNSFile::FillSlots(const std::vector<BYTE>& plain) {
    // A short content fills only the slots its bytes cover.
    for (size_t i = 0; i < SLOTS && (i + 1) * SLOT_BYTES <= plain.size(); ++i) {
        const BYTE* p = plain.data() + i * SLOT_BYTES;
        m_addresses[i] = static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
                         static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
    }
}

void CDNSFile::Save() {
    std::lock_guard<std::mutex> g(m_lock);
    SaveLocked();
}

void CDNSFile::SaveLocked() {
    CLogger::GetInstance().LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_SAVE, "");
    SetPrefsPath();
    BYTE plain[SLOTS * SLOT_BYTES];
    for (int i = 0; i < SLOTS; ++i) {
        for (size_t b = 0; b < SLOT_BYTES; ++b)
            plain[i * SLOT_BYTES + b] = static_cast<BYTE>(m_addresses[i] >> (8 * b));
    }
    EncryptFromMemory(plain, sizeof plain);
}

unsigned int CDNSFile::GetIp(const char* host) {
    std::lock_guard<std::mutex> g(m_lock);
    int slot = SlotOf(host);
    return slot < 0 ? 0 : m_addresses[slot];
}

bool CDNSFile::UpdateDnsFile(const char* host, unsigned int address) {
    if (address == 0) return false;
    std::lock_guard<std::mutex> g(m_lock);
    int slot = SlotOf(host);
    if (slot < 0 || m_addresses[slot] == address) return false;
    m_addresses[slot] = address;
    SaveLocked();
    return true;
}

unsigned int CDNSFile::GetSlot(int slot) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_addresses[slot];
}

void CDNSFile::SetSlot(int slot, unsigned int address) {
    std::lock_guard<std::mutex> g(m_lock);
    m_addresses[slot] = address;
}

unsigned int CDNSFile::GetlastGkZuvoCom() { return GetSlot(0); }
void CDNSFile::SetlastGkZuvoCom(unsigned int address) { SetSlot(0, address); }
unsigned int CDNSFile::GetlastZuvoCom() { return GetSlot(1); }
void CDNSFile::SetlastZuvoCom(unsigned int address) { SetSlot(1, address); }
unsigned int CDNSFile::GetlastProbeOneCom() { return GetSlot(2); }
void CDNSFile::SetlastProbeOneCom(unsigned int address) { SetSlot(2, address); }
unsigned int CDNSFile::GetlastProbeTwoCom() { return GetSlot(3); }
void CDNSFile::SetlastProbeTwoCom(unsigned int address) { SetSlot(3, address); }
