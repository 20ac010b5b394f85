// The WISPr gateway's addresses of an access point.
#pragma once

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CApWisprInformation {
public:
    static constexpr unsigned TEXT_CHARS = 129;

    CApWisprInformation() { Nullify(); }
    ~CApWisprInformation() { Nullify(); }
    CApWisprInformation(const CApWisprInformation&) = default;
    CApWisprInformation& operator=(const CApWisprInformation&) = default;

    const WCHAR* GetNetworkId() const { return m_networkId; }
    void SetNetworkId(const WCHAR* text, unsigned length);
    const WCHAR* GetLocation() const { return m_location; }
    void SetLocation(const WCHAR* text, unsigned length);
    const WCHAR* GetLoginURL() const { return m_loginUrl; }
    void SetLoginURL(const WCHAR* text, unsigned length);
    const WCHAR* GetAbortLoginURL() const { return m_abortLoginUrl; }
    void SetAbortLoginURL(const WCHAR* text, unsigned length);
    const WCHAR* GetLogoutURL() const { return m_logoutUrl; }
    void SetLogoutURL(const WCHAR* text, unsigned length);

protected:
    void Nullify();

private:
    WCHAR m_networkId[TEXT_CHARS];
    WCHAR m_location[TEXT_CHARS];
    WCHAR m_loginUrl[TEXT_CHARS];
    WCHAR m_abortLoginUrl[TEXT_CHARS];
    WCHAR m_logoutUrl[TEXT_CHARS];
};
