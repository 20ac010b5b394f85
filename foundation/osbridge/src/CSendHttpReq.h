// The state of one GET: its own internet session, connection and request,
// the caller's callback and the options of its mask. Destroyed before the
// GET returns; the destructor closes and deletes the request, then the
// connection, then the session.
#pragma once

#include "IZuvoHTTP.h"
#include "platform/Internet.h"

class CSendHttpReq {
public:
    CSendHttpReq(IHTTPCallback* callback, DWORD mask, bool identity);
    ~CSendHttpReq();
    CSendHttpReq(const CSendHttpReq&) = delete;
    CSendHttpReq& operator=(const CSendHttpReq&) = delete;

    // Raw headers are read into this many wide characters (2048 bytes).
    static constexpr DWORD kHeaderChars = 1024;

    CInternetSession m_session;
    CHttpConnection* m_connection = nullptr;
    CHttpFile* m_request = nullptr;
    IHTTPCallback* m_callback;
    bool m_body;
    bool m_extraHeaders;
    bool m_rawHeaders;
    bool m_stream;
    bool m_valid = false;
    bool m_identity;
    WCHAR m_headers[kHeaderChars];
};
