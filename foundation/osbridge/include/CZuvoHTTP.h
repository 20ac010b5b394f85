// IZuvoHTTP over the platform's internet-session classes. Every request uses
// a fresh session with the agent "Zuvo" and never follows redirects itself.
#pragma once

#include "IZuvoHTTP.h"
#include "platform/Sync.h"

class CHttpConnection;
class CHttpFile;

class OSBRIDGE_API CZuvoHTTP : public IZuvoHTTP {
public:
    CZuvoHTTP();
    ~CZuvoHTTP() override;
    CZuvoHTTP(const CZuvoHTTP&) = delete;
    CZuvoHTTP& operator=(const CZuvoHTTP&) = delete;

    EZuvoHTTPReturnCode SendHTTPReq(IHTTPCallback* callback, DWORD mask, const WCHAR* server, const WCHAR* object,
                                    const WCHAR* extraHeaders, WORD port, const WCHAR* user, const WCHAR* password,
                                    DWORD timeoutMs, WCHAR** rawHeaders, BYTE** body, DWORD* length,
                                    bool identity) override;
    EZuvoHTTPReturnCode PostHTTPReq(const WCHAR* server, const WCHAR* object, const BYTE* data, DWORD dataLength,
                                    WORD port, BYTE* result, DWORD* length, WCHAR* cookie, DWORD timeoutMs) override;
    void CloseCurrentPostRequest() override;

private:
    // Adds the machine's identity header line to a GET; false when it cannot
    // be built, and then nothing is added.
    static bool AddIdentityHeader(CHttpFile* request);

    // The POST in progress, guarded by m_lock so that another thread can
    // close it while the poster sets it up or cleans it away.
    CHttpConnection* m_postConnection = nullptr;
    CHttpFile* m_postRequest = nullptr;
    CCriticalSection m_lock;
};
