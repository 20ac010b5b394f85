#include "CPortalDumpCollector.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CSendCaptiveInfo.h"
#include "DCipher.h"
#include "HotspotGateTrace.h"
#include "CCaptiveDumpList.h"
#include "ICaptiveDumpList.h"
#include "IConfFile.h"
#include "ILock.h"
#include "NFileOpers.h"

ICaptiveDumpList::~ICaptiveDumpList() = default;

namespace {

// Bytes map to the code units of the same value, so every page survives.
std::u16string Widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
    return out;
}

// The process-wide collector and the list the next one takes. Made on first
// use, after the crypto library is up: its destruction (the collector's
// save of the encrypted list) is then registered after the library's own
// exit clean-up, if any, and runs before it.
struct InstanceHolder {
    std::mutex lock;
    std::unique_ptr<CPortalDumpCollector> instance;
    std::unique_ptr<ICaptiveDumpList> nextList;
    ~InstanceHolder() {
        std::lock_guard<std::mutex> hold(lock);
        instance.reset();
    }
};

InstanceHolder& Holder() {
    DCipher::StartCryptoLibrary();
    static InstanceHolder holder;
    return holder;
}

}  // namespace

CPortalDumpCollector::CPortalDumpCollector(const std::u16string& path, std::unique_ptr<ICaptiveDumpList> list)
    : m_path(path), m_list(std::move(list)) {
    m_pLock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    m_pConfFile = dynamic_cast<IConfFile*>(CClassFactory::GetInterface(EInterfaceType::ConfFile));
    if (m_pConfFile) m_pConfFile->SetConfFileName(m_path.c_str());
    Load();
}

CPortalDumpCollector::~CPortalDumpCollector() {
    Save();
    delete m_pLock;
    delete m_pConfFile;
}

CPortalDumpCollector& CPortalDumpCollector::Instance() {
    InstanceHolder& holder = Holder();
    std::lock_guard<std::mutex> hold(holder.lock);
    if (!holder.instance) {
        const WCHAR* path = CSendCaptiveInfo::GetCaptiveDumpFile();
        // Without a list of its own the collector keeps the data store's, so
        // a page is dumped once per access point across restarts.
        std::unique_ptr<ICaptiveDumpList> list = holder.nextList ? std::move(holder.nextList)
                                                                 : std::make_unique<CCaptiveDumpList>();
        holder.instance = std::make_unique<CPortalDumpCollector>(path ? path : u"", std::move(list));
    }
    return *holder.instance;
}

void CPortalDumpCollector::Restart(std::unique_ptr<ICaptiveDumpList> list) {
    InstanceHolder& holder = Holder();
    std::lock_guard<std::mutex> hold(holder.lock);
    holder.instance.reset();
    holder.nextList = std::move(list);
}

void CPortalDumpCollector::Load() {
    CAutoLock hold(m_pLock);
    m_dumped.clear();
    std::vector<std::u16string> bssids;
    if (m_list && m_list->Load(bssids))
        for (const auto& b : bssids) m_dumped[b] = 1;
    m_bChanged = false;
}

void CPortalDumpCollector::Save() {
    CAutoLock hold(m_pLock);
    if (!m_list) return;
    if (!m_bChanged && m_list->IsFileExist()) return;
    std::vector<std::u16string> bssids;
    for (const auto& [bssid, stage] : m_dumped) bssids.push_back(bssid);
    if (m_list->Save(bssids)) m_bChanged = false;
}

int16_t CPortalDumpCollector::DumpedStage(const std::string& bssid) {
    CAutoLock hold(m_pLock);
    auto it = m_dumped.find(Widen(bssid));
    return it == m_dumped.end() ? 0 : it->second;
}

std::u16string CPortalDumpCollector::EncodeValue(const std::string& text, size_t& room) {
    std::u16string out;
    out.reserve(std::min(text.size(), room));
    for (unsigned char c : text) {
        char16_t escaped = c == '\\' ? u'\\' : c == '\r' ? u'r' : c == '\n' ? u'n' : c == 0 ? u'0' : 0;
        size_t need = escaped ? 2 : 1;
        if (need > room) break;
        room -= need;
        if (escaped) {
            out.push_back(u'\\');
            out.push_back(escaped);
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string CPortalDumpCollector::DecodeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            c = next == 'r' ? '\r' : next == 'n' ? '\n' : next == '0' ? '\0' : next;
        }
        out.push_back(c);
    }
    return out;
}

void CPortalDumpCollector::Dump(int16_t stage, const std::string& bssid, const std::string& ssid,
                                const std::string& headers, const std::string& body) {
    if (!m_pConfFile || m_path.empty()) return;
    std::u16string key = Widen(bssid);
    // A section name ends at ']' and a line break: such a BSSID text could
    // write into another section, so it is not dumped.
    if (key.empty() || key.find_first_of(u"]\r\n") != std::u16string::npos) return;
    CAutoLock hold(m_pLock);
    // The cheap check first: most classifications are of access points
    // already dumped, and they need not look at the file at all.
    auto it = m_dumped.find(key);
    if (it != m_dumped.end() && it->second >= stage) return;
    DWORD size = 0;
    if (NFileOpers::FileExists(m_path.c_str())) {
        if (!NFileOpers::GetFileSize(m_path.c_str(), &size)) {
            HGTRACE(LOG_LEVEL_ERROR, 5030, "cannot read the dump file's size|");
            return;
        }
    }
    if (size > MAX_DUMP_FILE_BYTES) {
        HGTRACE(LOG_LEVEL_ERROR, 5031, "%lu|%lu|", static_cast<unsigned long>(size),
                static_cast<unsigned long>(MAX_DUMP_FILE_BYTES));
        return;
    }

    // Every value stays on its line (a page must never write a section or a
    // key of its own), and the file stays near its limit: the page's texts
    // are cut to the room left under it.
    size_t room = MAX_DUMP_FILE_BYTES - size;
    size_t ssidRoom = ssid.size() * 2;
    std::u16string ssidValue = EncodeValue(ssid, ssidRoom);
    std::u16string header = EncodeValue(headers, room);
    std::u16string page = EncodeValue(body, room);

    std::u16string digit(1, static_cast<char16_t>(u'0' + stage));
    m_pConfFile->Write(key.c_str(), u"Ssid", ssidValue.c_str());
    if (!header.empty()) m_pConfFile->Write(key.c_str(), (u"Header" + digit).c_str(), header.c_str());
    if (!page.empty()) m_pConfFile->Write(key.c_str(), (u"Body" + digit).c_str(), page.c_str());
    m_bChanged = true;
    m_dumped[key] = stage;
    // Written at once, not only at exit: a crash must not make the next run
    // dump the same page again.
    Save();
}
