// Gateway replies of any shape walked through a whole WISPr login: the input
// is split at zero bytes into the replies the gateway gives, in order (the
// first byte of each picks its status, 200 or 302, and whether a Location
// header comes with it). Tag extraction, header lookup, the query split and
// the state machine must never read or write out of bounds or loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CWISPrSession.h"
#include "CWISPrUtils.h"
#include "IHTTPTransport.h"
#include "ISleep.h"

namespace {

class ReplayTransport : public IHTTPTransport {
public:
    explicit ReplayTransport(std::vector<std::string> replies) : m_replies(std::move(replies)) {}
    bool SetGet(const std::string&) override { return m_prepared = true; }
    bool SetPost(const std::string&, const std::string&) override { return m_prepared = true; }
    bool SetOption(int, bool) override { return m_prepared; }
    bool AddHeader(const std::string&) override { return m_prepared; }
    std::string GetErrorText() const override { return "replay ended"; }
    bool Perform(std::string& headers, std::string& body, int32_t* status) override {
        if (!m_prepared || m_next >= m_replies.size()) return false;
        m_prepared = false;
        const std::string& r = m_replies[m_next++];
        unsigned char kind = r.empty() ? 0 : static_cast<unsigned char>(r[0]);
        body = r.empty() ? r : r.substr(1);
        headers = "HTTP/1.1 200 OK\r\n";
        if (kind & 1) headers = "HTTP/1.1 302 Found\r\nLocation: " + body.substr(0, 40) + "\r\n";
        if (status) *status = (kind & 1) ? 302 : 200;
        return true;
    }

private:
    std::vector<std::string> m_replies;
    size_t m_next = 0;
    bool m_prepared = false;
};

class NoSleep : public ISleep {
public:
    void Sleep(uint32_t) override {}
};

ISleep* MakeNoSleep() { return new NoSleep(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> replies;
    size_t start = 0;
    for (;;) {
        size_t zero = input.find('\0', start);
        replies.push_back(input.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
        if (zero == std::string::npos) break;
        start = zero + 1;
    }
    static const char* const kTags[] = {"MessageType",     "ResponseCode", "LoginURL", "AbortLoginURL", "LogoffURL",
                                        "LoginResultsURL", "NextURL",      "Delay",    "LocationName"};
    for (const char* tag : kTags) CWISPrUtils::GetTagValue(replies[0], tag);
    CWISPrUtils::GetHttpHeader(replies[0], "Location");
    std::vector<std::string> params;
    CWISPrUtils::SplitParams(replies[0], params);
    std::string url;
    CWISPrUtils::IsWISPr(&replies[0], &url);

    CWISPrSession::SetSleeperFactory(&MakeNoSleep);
    {
        ReplayTransport transport(replies);
        CWISPrSession session(&transport, nullptr);
        session.Login("user", "password");
    }
    {
        ReplayTransport transport(replies);
        CWISPrSession session(&transport, nullptr);
        session.Logout("https://gateway/logoff");
    }
    return 0;
}
