// The web client (factory number 8) against the loopback HTTP fixture: the
// result codes of GET and POST, the raw headers, a body read to its
// Content-Length or streamed, the cookie, time-outs, and a POST aborted from
// another thread.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CClassFactory.h"
#include "CZuvoHTTP.h"
#include "CZuvoHttpResponse.h"
#include "HostileServer.h"
#include "HttpFixture.h"
#include "MachineRootFixture.h"
#include "platform/Internet.h"

using zuvo::test::HttpFixture;

namespace {

class HttpClient : public zuvo::test::MachineRootTest {
protected:
    HttpFixture m_server;
    std::unique_ptr<IZuvoHTTP> m_http{dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient))};

    struct Get {
        EZuvoHTTPReturnCode result;
        WCHAR* headers = nullptr;
        BYTE* body = nullptr;
        DWORD length = 0;
        ~Get() {
            delete[] headers;
            delete[] body;
        }
    };
    std::unique_ptr<Get> Send(const std::u16string& path, DWORD mask, DWORD timeoutMs = 0, DWORD length = 77,
                              IHTTPCallback* callback = nullptr) {
        auto g = std::make_unique<Get>();
        g->length = length;
        g->result = m_http->SendHTTPReq(callback, mask, m_server.WideHost().c_str(), path.c_str(), nullptr,
                                        m_server.Port(), nullptr, nullptr, timeoutMs, &g->headers, &g->body, &g->length,
                                        false);
        return g;
    }
    EZuvoHTTPReturnCode Post(const std::u16string& path, const std::string& data, std::vector<BYTE>& result,
                             DWORD& length, WCHAR* cookie = nullptr, DWORD timeoutMs = 0) {
        return m_http->PostHTTPReq(m_server.WideHost().c_str(), path.c_str(),
                                   reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()),
                                   m_server.Port(), result.data(), &length, cookie, timeoutMs);
    }
};

TEST_F(HttpClient, FactoryMakesTheWebClient) { ASSERT_NE(dynamic_cast<CZuvoHTTP*>(m_http.get()), nullptr); }

TEST_F(HttpClient, RedirectWithHeadersAndBodyIsReportedNotFollowed) {
    auto g = Send(u"status/302?location=http://elsewhere.test/&body=moved", eHTTPReqRawHeaders | eHTTPReqBody);
    EXPECT_EQ(g->result, eHTTPRedirect);
    ASSERT_NE(g->headers, nullptr);
    std::u16string headers(g->headers);
    EXPECT_EQ(headers.rfind(u"HTTP/1.1 302", 0), 0u);
    EXPECT_NE(headers.find(u"\r\nLocation: http://elsewhere.test/\r\n"), std::u16string::npos);
    ASSERT_NE(g->body, nullptr);
    EXPECT_EQ(g->length, 6u);
    EXPECT_STREQ(reinterpret_cast<char*>(g->body), "moved");
    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("User-Agent"), "Zuvo");
}

TEST_F(HttpClient, ExtraHeadersAreSentOnlyWithTheirBit) {
    for (DWORD mask : {0u, static_cast<DWORD>(eHTTPReqExtraHeaders)}) {
        DWORD length = 0;
        m_http->SendHTTPReq(nullptr, mask, m_server.WideHost().c_str(), u"status/200", u"X-Extra: yes\r\n",
                            m_server.Port(), nullptr, nullptr, 0, nullptr, nullptr, &length, false);
    }
    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("X-Extra"), "");
    EXPECT_EQ(requests[1].Header("X-Extra"), "yes");
}

TEST_F(HttpClient, IdentityFlagSendsTheIdentityLineAsUserAgent) {
    for (bool identity : {false, true}) {
        DWORD length = 0;
        EXPECT_EQ(m_http->SendHTTPReq(nullptr, 0, m_server.WideHost().c_str(), u"status/200", nullptr, m_server.Port(),
                                      nullptr, nullptr, 0, nullptr, nullptr, &length, identity),
                  eHTTPSuccess);
    }
    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("User-Agent"), "Zuvo");
    std::string agent = requests[1].Header("User-Agent");
    EXPECT_EQ(agent.rfind("Zuvo ", 0), 0u) << agent;
    EXPECT_NE(agent.find("SW-Version: 3.9.3.0"), std::string::npos) << agent;
    EXPECT_NE(agent.find(", CNC: "), std::string::npos) << agent;
}

TEST_F(HttpClient, ResponseWrapperGivesHeadersOneHeaderAndBodyLines) {
    CZuvoHttpResponse none(nullptr);
    EXPECT_EQ(none.GetHeaders(), nullptr);
    EXPECT_EQ(none.GetBody(), nullptr);
    EXPECT_EQ(none.GetHeader(u"Content-Length"), nullptr);

    CInternetSession session(u"Zuvo");
    std::unique_ptr<CHttpConnection> c(session.GetHttpConnection(m_server.WideHost().c_str(), m_server.Port()));
    std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, u"status/200?body=one%0Atwo"));
    ASSERT_TRUE(f->SendRequest());
    CZuvoHttpResponse response(f.get());
    EXPECT_EQ(std::u16string(response.GetHeaders()).rfind(u"HTTP/1.1 200", 0), 0u);
    ASSERT_NE(response.GetHeader(u"content-length"), nullptr);
    EXPECT_EQ(std::u16string(response.GetHeader(u"content-length")), u"7");
    EXPECT_EQ(response.GetHeader(u"X-Absent"), nullptr);
    EXPECT_EQ(response.GetHeader(nullptr), nullptr);
    EXPECT_EQ(std::u16string(response.GetBody()), u"one\ntwo");
}

TEST_F(HttpClient, StatusCodesMapToResults) {
    struct Case {
        const char16_t* path;
        EZuvoHTTPReturnCode expected;
    };
    for (Case c :
         {Case{u"status/200", eHTTPSuccess}, Case{u"status/401", eHTTPUnauthorized}, Case{u"status/404", eHTTPNotFound},
          Case{u"status/307", eHTTPRedirect}, Case{u"status/301", eHTTPOtherFailure},
          Case{u"status/500", eHTTPOtherFailure}, Case{u"no/such/page", eHTTPNotFound}}) {
        auto g = Send(c.path, 0);
        EXPECT_EQ(g->result, c.expected) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
        EXPECT_EQ(g->headers, nullptr);
        EXPECT_EQ(g->body, nullptr);
    }
}

TEST_F(HttpClient, BodyInMemoryFollowsContentLength) {
    struct Case {
        const char16_t* path;
        bool hasBody;
        DWORD length;  // afterwards
    };
    for (Case c : {Case{u"bytes/5", true, 6}, Case{u"bytes/1048576", true, 1048577},
                   Case{u"bytes/5?nolength=1", false, 77}, Case{u"empty", false, 77}}) {
        auto g = Send(c.path, eHTTPReqBody);
        EXPECT_EQ(g->result, eHTTPSuccess);
        EXPECT_EQ(g->body != nullptr, c.hasBody);
        EXPECT_EQ(g->length, c.length);
        if (g->body) {
            EXPECT_EQ(g->body[g->length - 1], 0);
            for (DWORD i = 0; i + 1 < g->length; i += 997) ASSERT_EQ(g->body[i], i % 251);
        }
    }
}

TEST_F(HttpClient, HugeContentLengthIsRefusedNotAllocated) {
    auto g = Send(u"claim/4000000000", eHTTPReqBody);
    EXPECT_EQ(g->result, eHTTPOtherFailure);
    EXPECT_EQ(g->body, nullptr);
    EXPECT_EQ(g->length, 0u);
}

TEST_F(HttpClient, HeadersLongerThanTheBufferGiveEightAndNoBody) {
    auto fits = Send(u"bigheaders/600", eHTTPReqRawHeaders | eHTTPReqBody);
    EXPECT_EQ(fits->result, eHTTPSuccess);
    auto g = Send(u"bigheaders/1100", eHTTPReqRawHeaders | eHTTPReqBody);
    EXPECT_EQ(g->result, eHTTPHeadersTooLong);
    EXPECT_EQ(g->headers, nullptr);
    EXPECT_EQ(g->body, nullptr);
    EXPECT_EQ(g->length, 77u);
}

struct Collector : IHTTPCallback {
    std::vector<DWORD> pieces;
    std::vector<BYTE> data;
    bool keepGoing = true;
    bool OnReceivedData(const BYTE* bytes, DWORD length) override {
        pieces.push_back(length);
        data.insert(data.end(), bytes, bytes + length);
        return keepGoing;
    }
};

TEST_F(HttpClient, StreamedBodyGoesToTheCallbackUntilItStops) {
    Collector all;
    auto g = Send(u"bytes/100000", eHTTPReqBody | eHTTPReqStream, 0, 4096, &all);
    EXPECT_EQ(g->result, eHTTPSuccess);
    EXPECT_EQ(g->body, nullptr);
    EXPECT_EQ(g->length, 4096u);
    ASSERT_EQ(all.data.size(), 100000u);
    EXPECT_EQ(all.pieces.front(), 4096u);
    for (size_t i = 0; i < all.data.size(); i += 1009) ASSERT_EQ(all.data[i], i % 251);

    Collector once;
    once.keepGoing = false;
    Send(u"bytes/100000", eHTTPReqBody | eHTTPReqStream, 0, 4096, &once);
    EXPECT_EQ(once.pieces, std::vector<DWORD>{4096});
}

TEST_F(HttpClient, TimeOutsAndFailuresGiveThePartsCodes) {
    auto slow = Send(u"slow/5000", eHTTPReqBody, 200);
    EXPECT_EQ(slow->result, eHTTPTimeout);
    EXPECT_EQ(slow->length, 0u);

    DWORD length = 77;
    EXPECT_EQ(
        m_http->SendHTTPReq(nullptr, 0, u"", u"/", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, &length, false),
        eHTTPNotSent);
    EXPECT_EQ(m_http->SendHTTPReq(nullptr, 0, m_server.WideHost().c_str(), u"with space", nullptr, m_server.Port(),
                                  nullptr, nullptr, 0, nullptr, nullptr, &length, false),
              eHTTPNotSent);

    std::vector<BYTE> result(100);
    length = 100;
    EXPECT_EQ(Post(u"slow/5000", "x", result, length, nullptr, 200), eHTTPNotSent);
    EXPECT_EQ(length, 0u);
}

TEST_F(HttpClient, PostResponseFillsTheBufferAndTheRestIsReadAndDropped) {
    std::string data(300, 'p');
    std::vector<BYTE> big(204800);
    DWORD length = static_cast<DWORD>(big.size());
    EXPECT_EQ(Post(u"echo", data, big, length), eHTTPSuccess);
    EXPECT_EQ(length, 300u);
    EXPECT_EQ(std::string(big.begin(), big.begin() + 300), data);

    std::vector<BYTE> small(100);
    length = 100;
    EXPECT_EQ(Post(u"bytes/300", "", small, length), eHTTPSuccess);
    EXPECT_EQ(length, 100u);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(small[i], i % 251);
    EXPECT_EQ(m_server.Requests().size(), 2u);
}

TEST_F(HttpClient, CookieIsCutTo127CharactersAndLeftAloneWithoutOne) {
    std::u16string value(200, u'c');
    WCHAR cookie[128];
    std::fill(std::begin(cookie), std::end(cookie), u'#');
    std::vector<BYTE> result(1024);
    DWORD length = 1024;
    EXPECT_EQ(Post(u"cookie?value=" + value, "", result, length, cookie), eHTTPSuccess);
    EXPECT_EQ(std::u16string(cookie), value.substr(0, 127));

    std::fill(std::begin(cookie), std::end(cookie), u'#');
    length = 1024;
    EXPECT_EQ(Post(u"status/200", "", result, length, cookie), eHTTPSuccess);
    EXPECT_EQ(cookie[0], u'#');
    EXPECT_EQ(cookie[127], u'#');
}

TEST_F(HttpClient, PostFailuresBeforeAndAfterOpening) {
    DWORD length = 10;
    EXPECT_EQ(m_http->PostHTTPReq(m_server.WideHost().c_str(), u"echo", nullptr, 0, m_server.Port(), nullptr, &length,
                                  nullptr, 0),
              eHTTPNotSent);
    std::vector<BYTE> result(10);
    EXPECT_EQ(m_http->PostHTTPReq(u"", u"echo", nullptr, 0, 0, result.data(), &length, nullptr, 0), eHTTPNotFound);
    EXPECT_EQ(length, 0u);
    // An empty reply: opened and sent, but no byte came back.
    length = 10;
    EXPECT_EQ(Post(u"empty", "", result, length), eHTTPNotSent);
}

TEST_F(HttpClient, PostAbortedFromAnotherThreadEndsWithSevenAndNoData) {
    std::vector<BYTE> result(1024, 0xAA);
    DWORD length = 1024;
    EZuvoHTTPReturnCode code = eHTTPSuccess;
    std::thread poster([&] { code = Post(u"slow/20000", "request", result, length); });
    ASSERT_EQ(m_server.WaitForRequests(1).size(), 1u);
    m_http->CloseCurrentPostRequest();
    poster.join();
    EXPECT_EQ(code, eHTTPNotSent);
    EXPECT_EQ(length, 0u);
    // Nothing is left to close afterwards.
    m_http->CloseCurrentPostRequest();
}

}  // namespace

namespace {

using zuvo::test::HostileConnection;
using zuvo::test::HostileServer;

// Each hostile server reads the request's head, then misbehaves. Every one is
// bounded: it stops after a few hundred MiB or a minute at most.
void DripBody(HostileConnection& c) {
    std::string head;
    if (!c.ReadUntil(head, "\r\n\r\n")) return;
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
    // One byte every 100 ms: never idle long enough for the idle time-out;
    // after 30 s the connection ends, the body cut short.
    for (int i = 0; i < 300; ++i)
        if (!c.Send("d") || !c.Pause(100)) return;
}

void CutShort(HostileConnection& c) {
    std::string head;
    if (!c.ReadUntil(head, "\r\n\r\n")) return;
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'h'));
}

// A body without end, 16 KiB every pauseMs: chunked, or ended only by the
// connection's close.
void Endless(HostileConnection& c, bool chunked, int pauseMs) {
    std::string head;
    if (!c.ReadUntil(head, "\r\n\r\n")) return;
    if (!c.Send(chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" : "HTTP/1.1 200 OK\r\n\r\n")) return;
    const std::string piece = chunked ? "4000\r\n" + std::string(0x4000, 'e') + "\r\n" : std::string(0x4000, 'e');
    for (int i = 0; i < 16384; ++i)  // 256 MiB at most
        if (!c.Send(piece) || (pauseMs && !c.Pause(pauseMs))) return;
}

struct Sink : IHTTPCallback {
    uint64_t bytes = 0;
    bool OnReceivedData(const BYTE*, DWORD length) override {
        bytes += length;
        return true;
    }
};

TEST_F(HttpClient, HostileServersEndInFailureNeverInSuccess) {
    struct Case {
        const char* what;
        HostileServer::Handler handler;
        bool post;
        DWORD mask;
        EZuvoHTTPReturnCode expected;
    } cases[] = {
        // The idle time-out never runs out; the low-speed limit does.
        {"drip, GET", DripBody, false, eHTTPReqBody, eHTTPTimeout},
        {"drip, POST", DripBody, true, 0, eHTTPNotSent},
        {"cut short, GET", CutShort, false, eHTTPReqBody, eHTTPOtherFailure},
        {"cut short, POST", CutShort, true, 0, eHTTPNotSent},
        // Fast and endless: the POST stops at its size cap, the streamed GET
        // at the request's overall deadline.
        {"endless chunked, POST", [](HostileConnection& c) { Endless(c, true, 0); }, true, 0, eHTTPNotSent},
        {"endless, streamed GET", [](HostileConnection& c) { Endless(c, false, 1); }, false,
         eHTTPReqBody | eHTTPReqStream, eHTTPTimeout},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostileServer server(c.handler, 4);
        std::u16string host = u"127.0.0.1";
        if (c.post) {
            std::vector<BYTE> result(1024, 0xAA);
            DWORD length = static_cast<DWORD>(result.size());
            EXPECT_EQ(m_http->PostHTTPReq(host.c_str(), u"post", reinterpret_cast<const BYTE*>("x"), 1, server.Port(),
                                          result.data(), &length, nullptr, 1000),
                      c.expected);
            EXPECT_EQ(length, 0u);
        } else {
            Sink sink;
            WCHAR* headers = nullptr;
            BYTE* body = nullptr;
            DWORD length = 16384;
            EXPECT_EQ(m_http->SendHTTPReq(&sink, c.mask, host.c_str(), u"get", nullptr, server.Port(), nullptr, nullptr,
                                          1000, &headers, &body, &length, false),
                      c.expected);
            EXPECT_EQ(body, nullptr);
            delete[] headers;
            delete[] body;
        }
    }
}

TEST_F(HttpClient, BareLineBreaksInExtraHeadersAreNotSent) {
    for (const char16_t* text :
         {u"X-A: 1\rX-Injected: yes", u"X-A: 1\nX-Injected: yes", u"X-A: 1\r\n\rX-B: 2\r\n", u"\nX-A: 1"}) {
        DWORD length = 77;
        EXPECT_EQ(m_http->SendHTTPReq(nullptr, eHTTPReqExtraHeaders, m_server.WideHost().c_str(), u"status/200", text,
                                      m_server.Port(), nullptr, nullptr, 0, nullptr, nullptr, &length, false),
                  eHTTPNotSent);
    }
    // CRLF-separated lines still go.
    DWORD length = 77;
    EXPECT_EQ(m_http->SendHTTPReq(nullptr, eHTTPReqExtraHeaders, m_server.WideHost().c_str(), u"status/200",
                                  u"X-A: 1\r\nX-B: 2\r\n", m_server.Port(), nullptr, nullptr, 0, nullptr, nullptr,
                                  &length, false),
              eHTTPSuccess);
    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("X-B"), "2");
    EXPECT_EQ(requests[0].Header("X-Injected"), "");
}

}  // namespace
