#include "CVerifiedSitesList.h"

#include "CClassFactory.h"
#include "CVerifiedSite.h"
#include "ILock.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"

using zuvo_data_layer::SVerifiedSiteItem;

namespace {

// The service's test page and the phrase it carries.
constexpr char16_t HOME_SITE_NAME[] = u"Zuvo Site";
constexpr char16_t HOME_SITE_PATH[] = u"/test.html";
constexpr char16_t HOME_SITE_PHRASE[] = u"Zuvo test page.";
// Public sites serve their icon with this type.
constexpr char16_t ICON_PATH[] = u"/favicon.ico";
constexpr char16_t ICON_HEADER[] = u"Content-Type";
constexpr char16_t ICON_TYPE[] = u"image/x-icon";

// The entry's own default host: connections to it are routed wherever the
// machine points the entry.
std::u16string DefaultHost(std::string_view entry) {
    zuvo::net::HostPort host;
    zuvo::net::OutsideHostDefault(entry, host);
    return zuvo::text::Widen(host.host);
}

class CListLock {
public:
    explicit CListLock(ILock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~CListLock() {
        if (m_lock) m_lock->Unlock();
    }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;

private:
    ILock* m_lock;
};

}  // namespace

CVerifiedSitesList& CVerifiedSitesList::GetInstance() {
    static CVerifiedSitesList instance;
    return instance;
}

CVerifiedSitesList::CVerifiedSitesList()
    : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {
    LoadDefaults();
}

CVerifiedSitesList::~CVerifiedSitesList() { Terminate(); }

std::vector<SVerifiedSiteItem> CVerifiedSitesList::DefaultSites() {
    const std::u16string probeOne = DefaultHost(zuvo::net::hosts::kProbeOne);
    const std::u16string probeTwo = DefaultHost(zuvo::net::hosts::kProbeTwo);
    return {
        SVerifiedSiteItem(HOME_SITE_NAME, DefaultHost(zuvo::net::hosts::kSite), HOME_SITE_PATH, HOME_SITE_PHRASE, u"",
                          u""),
        SVerifiedSiteItem(probeOne, probeOne, ICON_PATH, u"", ICON_HEADER, ICON_TYPE),
        SVerifiedSiteItem(probeTwo, probeTwo, ICON_PATH, u"", ICON_HEADER, ICON_TYPE),
    };
}

void CVerifiedSitesList::LoadDefaults() { SetSites(DefaultSites()); }

void CVerifiedSitesList::SetSites(const std::vector<SVerifiedSiteItem>& items) {
    CListLock hold(m_pLock);
    if (m_bTerminated) return;
    ClearLocked();
    for (const SVerifiedSiteItem& item : items) {
        if (item.isHomeSite()) m_sites.push_back(new CVerifiedSiteByBody(item.name, item.host, item.path, item.body));
        else
            m_sites.push_back(
                new CVerifiedSiteByHeader(item.name, item.host, item.path, item.headerName, item.headerValue));
    }
}

void CVerifiedSitesList::CopySites(std::vector<CVerifiedSite*>& out) {
    CListLock hold(m_pLock);
    for (const CVerifiedSite* site : m_sites) {
        if (const auto* byBody = dynamic_cast<const CVerifiedSiteByBody*>(site))
            out.push_back(new CVerifiedSiteByBody(*byBody));
        else if (const auto* byHeader = dynamic_cast<const CVerifiedSiteByHeader*>(site))
            out.push_back(new CVerifiedSiteByHeader(*byHeader));
        // A site of any other class is not handed out.
    }
}

void CVerifiedSitesList::Clear() {
    CListLock hold(m_pLock);
    ClearLocked();
}

void CVerifiedSitesList::ClearLocked() {
    for (CVerifiedSite* site : m_sites) delete site;
    m_sites.clear();
}

void CVerifiedSitesList::Terminate() {
    if (m_bTerminated) return;
    {
        CListLock hold(m_pLock);
        m_bTerminated = true;
        ClearLocked();
    }
    delete m_pLock;
    m_pLock = nullptr;
}
