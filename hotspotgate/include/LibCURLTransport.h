// IHTTPTransport over libcurl: every request starts from libcurl's defaults
// on a connection of its own, with no cookie, so no cookie, connection,
// redirect setting or extra header outlives its request. Certificate and
// host verification are on unless a request switches them off; a CA file
// named by the machine setting "Captive CA File" is trusted besides the
// system's (platform/TlsTrust.h, shared with the platform's web requests).
// Connections go where the platform's web requests go: through the
// outside-hosts table, then, on a simulated machine, to the world behind the
// joined access point. A request ends early, failed, when the calling
// thread's cancel event (platform/NetWaits.h) is set: the engine's stop.
#pragma once

#include <cstdint>
#include <string>

#include "IHTTPTransport.h"

typedef void CURL;
struct curl_slist;

class HOTSPOTGATE_API LibCURLTransport : public IHTTPTransport {
public:
    LibCURLTransport();
    ~LibCURLTransport() override;
    LibCURLTransport(const LibCURLTransport&) = delete;
    LibCURLTransport& operator=(const LibCURLTransport&) = delete;

    // The process-wide transport, made on first use.
    static LibCURLTransport& Instance();

    bool SetGet(const std::string& url) override;
    bool SetPost(const std::string& url, const std::string& body) override;
    bool SetOption(int option, bool on) override;
    bool Perform(std::string& headers, std::string& body, int32_t* httpStatus) override;
    bool AddHeader(const std::string& line) override;
    std::string GetErrorText() const override;
    bool SetTimeLimit(uint32_t milliseconds) override;

    // Each request's own limits, for the connection and the whole transfer.
    static constexpr uint32_t REQUEST_TIMEOUT_MS = 60000;

    // The longest response body or header block kept; a gateway that sends
    // more fails the request rather than filling memory.
    static constexpr size_t MAX_RESPONSE_BYTES = 4 * 1024 * 1024;

private:
    bool Prepare();
    void ClearRequest();
    void Route(const std::string& url);
    static size_t OnData(char* data, size_t size, size_t count, void* target);

    std::string m_headers;
    std::string m_body;
    char m_errorBuffer[1028];
    CURL* m_handle = nullptr;  // made on the first request, reset for each
    bool m_bInitialized = false;
    bool m_bPrepared = false;
    curl_slist* m_extraHeaders = nullptr;
    curl_slist* m_connectTo = nullptr;  // the request's route, when it has one
    std::string m_routeError;           // why the prepared request cannot go out
    std::string m_postBody;             // the prepared POST's body, wiped after the request
    std::string m_lastError;
};
