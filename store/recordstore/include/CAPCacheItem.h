// One item of the access-point cache: what the engine learnt about a BSSID
// that outlives a restart. Exactly the 13 bytes of the cache file's item.
#pragma once

#include "CMacAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CAPCacheItem {
public:
    CAPCacheItem() = default;

    const CMacAddr& GetMacAddr() const { return m_bssid; }
    void SetMacAddr(const CMacAddr& value) { m_bssid = value; }
    BYTE GetCaptiveType() const { return m_captiveType; }  // EAPCaptiveType
    void SetCaptiveType(const BYTE& value) { m_captiveType = value; }
    BYTE GetAccessbility() const { return m_accessibility; }
    void SetAccessbility(const BYTE& value) { m_accessibility = value; }
    BYTE GetCategory() const { return m_category; }  // EApCategory, low byte
    void SetCategory(const BYTE& value) { m_category = value; }
    BYTE GetLoginType() const { return m_loginType; }  // EApLoginType
    void SetLoginType(const BYTE& value) { m_loginType = value; }
    BYTE GetPayType() const { return m_payType; }  // EApCost
    void SetPayType(const BYTE& value) { m_payType = value; }
    BYTE GetEncType() const { return m_encType; }  // EEncType
    void SetEncType(const BYTE& value) { m_encType = value; }
    bool GetIsFromServer() const { return m_fromServer != 0; }  // the category came from a server answer
    void SetIsFromServer(const bool& value) { m_fromServer = value ? 1 : 0; }

    // Whether the item's classification is one the system knows: category at
    // most 29, login type at most 3, pay type free, paid or unknown,
    // encryption type at most 4, captive type at most 3.
    bool ValidateCacheItem() const;

    bool operator==(const CAPCacheItem& other) const;

private:
    CMacAddr m_bssid;
    BYTE m_captiveType = 0;
    BYTE m_accessibility = 0;
    BYTE m_category = 0;
    BYTE m_loginType = 0;
    BYTE m_payType = 2;
    BYTE m_encType = 0;
    BYTE m_fromServer = 0;
};
static_assert(sizeof(CAPCacheItem) == 13, "the cache file's item is 13 bytes");
