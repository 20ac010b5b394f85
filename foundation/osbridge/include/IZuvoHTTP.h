// The system's web client (factory number 8): a GET with a choice of outputs,
// a POST that returns the response body and its cookie, and an abort of the
// POST in progress from another thread. No operation throws: every failure
// is a result code.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

// Bits of a GET's request mask (combinable).
enum EZuvoHTTPReqMask : DWORD {
    eHTTPReqRawHeaders = 1,    // return the raw response headers
    eHTTPReqBody = 2,          // return the body (in memory, or streamed with eHTTPReqStream)
    eHTTPReqExtraHeaders = 4,  // send the caller's extra header text
    eHTTPReqStream = 8,        // stream the body to the IHTTPCallback instead of returning it
};

// Result of both requests. Callers compare these numbers; never renumber.
enum EZuvoHTTPReturnCode : int32_t {
    eHTTPSuccess = 1,         // status 200 (GET), or at least one body byte received (POST)
    eHTTPUnauthorized = 2,    // status 401
    eHTTPNotFound = 3,        // status 404 (GET); connection or request could not be opened (POST)
    eHTTPRedirect = 4,        // status 302 or 307, not followed
    eHTTPTimeout = 5,         // time-out (internet error 12002)
    eHTTPNoStatus = 6,        // the status code could not be read
    eHTTPNotSent = 7,         // GET not sent; POST got no byte though opened; POST without a result buffer
    eHTTPHeadersTooLong = 8,  // the raw headers could not be read or do not fit 1023 characters
    eHTTPOtherFailure = 9,    // any other status or failure
    eHTTPFileNotFound = 10,   // internet error 2 reported by the internet classes
};

// Receives a streamed body, piece by piece, on the thread that sent the GET.
class OSBRIDGE_API IHTTPCallback {
public:
    // True to go on receiving, false to stop.
    virtual bool OnReceivedData(const BYTE* data, DWORD length) = 0;

protected:
    ~IHTTPCallback() = default;
};

class OSBRIDGE_API IZuvoHTTP : public IBaseInt {
public:
    ~IZuvoHTTP() override;

    // GET of object on server:port (0: the HTTP port). Time-out 0 keeps the
    // default time-outs. rawHeaders receives a new wide text (mask bit 1) and
    // body a new buffer (mask bit 2 without 8), both freed by the caller with
    // delete[] and untouched when not produced. length: with streaming the
    // size of each read; for a body in memory it receives the bytes read plus
    // one (the added terminator). identity adds the machine's identity header.
    // A body cut short (fewer bytes than its Content-Length, or a transfer that
    // fails or runs out of time while it is read) gives no body and length 0;
    // extra header text with a CR or LF outside a CRLF is not sent (7).
    virtual EZuvoHTTPReturnCode SendHTTPReq(IHTTPCallback* callback, DWORD mask, const WCHAR* server,
                                            const WCHAR* object, const WCHAR* extraHeaders, WORD port,
                                            const WCHAR* user, const WCHAR* password, DWORD timeoutMs,
                                            WCHAR** rawHeaders, BYTE** body, DWORD* length, bool identity) = 0;

    // POST of data to object on server:port. length is the result buffer's
    // size on entry and the bytes received on return (bytes beyond the size
    // are read and dropped). cookie (128 wide characters, may be null)
    // receives the first Set-Cookie text, cut to 127 characters; it is left
    // untouched without one. Time-out 0 keeps the default receive time-out.
    // A reply cut short, given up on, or longer than 64 MiB counts as no
    // reply: length 0.
    virtual EZuvoHTTPReturnCode PostHTTPReq(const WCHAR* server, const WCHAR* object, const BYTE* data,
                                            DWORD dataLength, WORD port, BYTE* result, DWORD* length, WCHAR* cookie,
                                            DWORD timeoutMs) = 0;

    // Aborts the POST in progress on this object, from any thread.
    virtual void CloseCurrentPostRequest() = 0;
};
