// The process-wide list of verified sites the internet verification tries.
// It starts with the built-in sites (the service's test page and two public
// sites' icons); the server side replaces it with the sites of a connect
// reply. Readers take copies, which later replacements leave alone.
#pragma once

#include <vector>

#include "SVerifiedSiteItem.h"

class CVerifiedSite;
class ILock;

class CVerifiedSitesList {
public:
    static CVerifiedSitesList& GetInstance();

    // Replaces the list: a home site for an item with an expected body
    // text, a header site otherwise, in the items' order.
    void SetSites(const std::vector<zuvo_data_layer::SVerifiedSiteItem>& items);
    // Appends a copy of each site to out; the caller owns the copies.
    void CopySites(std::vector<CVerifiedSite*>& out);
    void Clear();
    // Once: clears the list and frees its lock; later calls change nothing.
    void Terminate();

    // The built-in sites, in list order.
    static std::vector<zuvo_data_layer::SVerifiedSiteItem> DefaultSites();

    CVerifiedSitesList(const CVerifiedSitesList&) = delete;
    CVerifiedSitesList& operator=(const CVerifiedSitesList&) = delete;

private:
    CVerifiedSitesList();
    ~CVerifiedSitesList();

    void LoadDefaults();
    void ClearLocked();

    std::vector<CVerifiedSite*> m_sites;
    bool m_bTerminated = false;
    ILock* m_pLock;
};
