// The WinINet-style request file against the loopback HTTP fixture (and its
// TLS mode: certificate and host checks, the wait limits over https): what is
// sent, redirects reported or followed, raw headers and header queries, the
// body read in pieces, time-outs, refused connections, closing from another
// thread, and requests to an outside host's default endpoint routed by the
// outside-hosts table.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "HostileServer.h"
#include "HttpFixture.h"
#include "MachineRootFixture.h"
#include "SanitizedBuild.h"
#include "TestCa.h"
#include "platform/Internet.h"
#include "platform/NetWaits.h"
#include "platform/OutsideHosts.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

using zuvo::test::HttpFixture;

namespace {

class Internet : public zuvo::test::MachineRootTest {
protected:
    HttpFixture m_server;
    CInternetSession m_session{u"Zuvo"};

    // Opens a request on the fixture.
    std::unique_ptr<CHttpFile> Open(const char16_t* path, int verb = CHttpConnection::HTTP_VERB_GET,
                                    DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT) {
        m_connection.reset(m_session.GetHttpConnection(m_server.WideHost().c_str(), m_server.Port()));
        return std::unique_ptr<CHttpFile>(m_connection->OpenRequest(verb, path, nullptr, 1, nullptr, nullptr, flags));
    }
    std::unique_ptr<CHttpConnection> m_connection;
};

DWORD ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CInternetException& e) {
        return e.m_dwError;
    }
    return 0;
}

TEST_F(Internet, RedirectIsReportedWithRawHeadersAndNotFollowed) {
    auto file = Open(u"status/302?location=http://elsewhere.test/next&body=moved");
    ASSERT_TRUE(file->SendRequest());
    DWORD status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 302u);

    std::u16string raw;
    ASSERT_TRUE(file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw));
    EXPECT_EQ(raw.rfind(u"HTTP/1.1 302", 0), 0u);
    EXPECT_NE(raw.find(u"\r\nLocation: http://elsewhere.test/next\r\n"), std::u16string::npos);
    EXPECT_EQ(raw.substr(raw.size() - 4), u"\r\n\r\n");

    // A buffer one character short fails and tells the size needed.
    DWORD bytes = static_cast<DWORD>(raw.size() * 2);
    std::u16string small(raw.size(), u'\0');
    EXPECT_FALSE(file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, small.data(), &bytes));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(bytes, (raw.size() + 1) * 2);

    char body[16] = {};
    EXPECT_EQ(file->Read(body, sizeof body), 5u);
    EXPECT_STREQ(body, "moved");
    EXPECT_EQ(file->Read(body, sizeof body), 0u);

    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("User-Agent"), "Zuvo");
    EXPECT_EQ(requests[0].Header("Accept"), "");
}

TEST_F(Internet, RedirectIsFollowedWithoutTheFlag) {
    std::string next = m_server.Url("/status/200?body=arrived");
    std::u16string path = u"status/302?location=" + std::u16string(next.begin(), next.end());
    auto file = Open(path.c_str(), CHttpConnection::HTTP_VERB_GET, 0);
    ASSERT_TRUE(file->SendRequest());
    DWORD status = 0;
    file->QueryInfoStatusCode(status);
    EXPECT_EQ(status, 200u);
    char body[16] = {};
    EXPECT_EQ(file->Read(body, sizeof body), 7u);
    EXPECT_EQ(m_server.Requests().size(), 2u);
}

TEST_F(Internet, LargeBodyArrivesWholeInPiecesAndHeadersAnswerQueries) {
    constexpr UINT kSize = 3 * 1024 * 1024 + 17;  // larger than what is buffered ahead
    auto file = Open((u"bytes/" + std::u16string(u"3145745")).c_str());
    ASSERT_TRUE(file->SendRequest());
    DWORD length = 0, bytes = sizeof length;
    ASSERT_TRUE(file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &bytes));
    EXPECT_EQ(length, kSize);
    std::u16string name = u"content-length";
    ASSERT_TRUE(file->QueryInfo(HTTP_QUERY_CUSTOM, name));
    EXPECT_EQ(name, u"3145745");
    std::u16string cookie;
    EXPECT_FALSE(file->QueryInfo(HTTP_QUERY_SET_COOKIE, cookie));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);

    std::vector<unsigned char> all;
    std::vector<unsigned char> piece(70000);
    for (;;) {
        UINT n = file->Read(piece.data(), static_cast<UINT>(piece.size()));
        if (n == 0) break;
        all.insert(all.end(), piece.begin(), piece.begin() + n);
    }
    ASSERT_EQ(all.size(), kSize);
    for (size_t i = 0; i < all.size(); i += 4099) ASSERT_EQ(all[i], i % 251) << i;
}

// The process's resident memory now and at its peak since the last
// ResetPeakResident, in bytes (0 when the kernel does not tell).
size_t ResidentKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10) * 1024;
    return 0;
}
bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// A sanitizer keeps freed blocks aside, so the peak says nothing there.
constexpr bool kPeakIsMeaningful = !zuvo::test::kSanitizedBuild;

TEST_F(Internet, AFastServersBodyWaitsForItsReaderInsteadOfPilingUp) {
    constexpr size_t kBody = 64u << 20;
    const std::string body(kBody, 'b');
    zuvo::test::HostileServer server([&](zuvo::test::HostileConnection& c) {
        std::string request;
        if (!c.ReadUntil(request, "\r\n\r\n")) return;
        if (c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBody) + "\r\nConnection: close\r\n\r\n"))
            c.Send(body);
    });
    std::unique_ptr<CHttpConnection> connection(m_session.GetHttpConnection(u"127.0.0.1", server.Port()));
    std::unique_ptr<CHttpFile> file(connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, u"/big", nullptr, 1,
                                                            nullptr, nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT));
    std::vector<char> piece(256 * 1024, 0);
    if (!ResetPeakResident()) GTEST_SKIP() << "the kernel keeps no resettable peak";
    const size_t before = ResidentKb("VmRSS");
    ASSERT_TRUE(file->SendRequest());
    size_t total = 0;
    for (UINT n; (n = file->Read(piece.data(), static_cast<UINT>(piece.size()))) > 0;) total += n;
    EXPECT_EQ(total, kBody);
    // Read a piece at a time, the body never lay in memory whole: a few
    // pieces at most were held ahead of the reader.
    const size_t peak = ResidentKb("VmHWM");
    if (kPeakIsMeaningful) {
        EXPECT_LT(peak > before ? peak - before : 0, size_t{32} << 20);
    }
}

TEST_F(Internet, PostSendsItsBodyAndOnlyTheHeadersAsked) {
    auto file = Open(u"echo", CHttpConnection::HTTP_VERB_POST);
    ASSERT_TRUE(file->AddRequestHeaders(u"X-One: 1\r\nX-Two: 2\r\n"));
    const char data[] = "c\x01\x00m";
    ASSERT_TRUE(file->SendRequest(u"X-Three: 3", 10, data, 4));
    char back[8] = {};
    EXPECT_EQ(file->Read(back, sizeof back), 4u);
    EXPECT_EQ(std::string(back, 4), std::string(data, 4));
    auto r = m_server.Requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/echo");
    EXPECT_EQ(r.bodyLength, 4u);
    EXPECT_EQ(r.Header("X-One"), "1");
    EXPECT_EQ(r.Header("X-Three"), "3");
    EXPECT_EQ(r.Header("Content-Type"), "");
    EXPECT_EQ(r.Header("Expect"), "");
}

TEST_F(Internet, ReceiveTimeOutAndRefusedConnectionAreReported) {
    auto slow = Open(u"slow/5000");
    slow->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 200);
    EXPECT_EQ(ErrorOf([&] { slow->SendRequest(); }), ERROR_INTERNET_TIMEOUT);

    // A bound socket that does not listen refuses connections.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    std::unique_ptr<CHttpConnection> c(m_session.GetHttpConnection(u"127.0.0.1", ntohs(addr.sin_port)));
    std::unique_ptr<CHttpFile> refused(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, u"/"));
    EXPECT_EQ(ErrorOf([&] { refused->SendRequest(); }), ERROR_INTERNET_CANNOT_CONNECT);
    close(s);
}

TEST_F(Internet, CloseFromAnotherThreadEndsAPendingSend) {
    auto file = Open(u"slow/20000");
    DWORD error = 0;
    std::thread sender([&] { error = ErrorOf([&] { file->SendRequest(); }); });
    ASSERT_EQ(m_server.WaitForRequests(1).size(), 1u);
    file->Close();
    sender.join();
    EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
    char c;
    EXPECT_EQ(ErrorOf([&] { file->Read(&c, 1); }), ERROR_INTERNET_OPERATION_CANCELLED);
}

// A thread's wait limits bound a request whose server drips its body, each
// byte well within the receive time-out: the limits' request time ends it
// with a time-out, their cancel event at once.
TEST_F(Internet, WaitLimitsEndARequestWhoseServerDripsItsBody) {
    struct SCase {
        const char* what;
        const char* path;
        bool byCancel;  // else by the request time
        DWORD expected;
    };
    const SCase cases[] = {
        {"the request time", "drip-limit.bin", false, ERROR_INTERNET_TIMEOUT},
        {"the cancel event", "drip-cancel.bin", true, ERROR_INTERNET_OPERATION_CANCELLED},
    };
    zuvo::test::FixtureScripts scripts;
    for (const SCase& c : cases) {
        std::ofstream(m_server.FilesFolder() + "/" + c.path) << "body";
        scripts["/" + std::string(c.path)] = {"drip:10"};
    }
    ASSERT_TRUE(m_server.Script(scripts));
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(cancel, nullptr);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t requests = m_server.Requests().size();
        zuvo::net::WaitLimits limits;
        limits.requestMs = c.byCancel ? 0 : 300;
        limits.cancel = cancel;
        zuvo::net::ScopedWaitLimits bounded(limits);
        auto file = Open(zuvo::text::Widen(std::string("/") + c.path).c_str());
        // Without the limits only the low-speed check, over windows of this
        // receive time-out (ten minutes), would end the request.
        file->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 600000);
        std::thread canceller;
        if (c.byCancel) {
            canceller = std::thread([&] {
                m_server.WaitForRequests(requests + 1);
                SetEvent(cancel);
            });
        }
        const DWORD error = ErrorOf([&] {
            file->SendRequest();
            char piece[64];
            while (file->Read(piece, sizeof piece) > 0) {
            }
        });
        if (canceller.joinable()) canceller.join();
        EXPECT_EQ(error, c.expected);
    }
    CloseHandle(cancel);
}

TEST_F(Internet, RefusesNamesAndPathsThatWouldChangeTheRequest) {
    EXPECT_EQ(ErrorOf([&] { delete m_session.GetHttpConnection(u""); }), ERROR_INTERNET_INVALID_URL);
    EXPECT_EQ(ErrorOf([&] { delete m_session.GetHttpConnection(u"host/path"); }), ERROR_INTERNET_INVALID_URL);
    for (const char16_t* path : {u"a b", u"a\r\nX-Evil: 1", u"caf\u00e9"})
        EXPECT_EQ(ErrorOf([&] { Open(path); }), ERROR_INTERNET_INVALID_URL);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(Internet, DefaultEndpointOfAnOutsideHostGoesWhereTheTableSays) {
    std::string target = m_server.Host() + ":" + std::to_string(m_server.Port());
    setenv("ZUVO_HOST_WEB", target.c_str(), 1);
    zuvo::net::HostPort web;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kWeb, web));
    std::u16string host(web.host.begin(), web.host.end());
    std::unique_ptr<CHttpConnection> c(m_session.GetHttpConnection(host.c_str(), web.port));
    std::unique_ptr<CHttpFile> file(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, u"status/200"));
    ASSERT_TRUE(file->SendRequest());
    unsetenv("ZUVO_HOST_WEB");
    auto r = m_server.Requests().at(0);
    EXPECT_EQ(r.Header("Host"), web.host);  // the product's own host name travels unchanged
    EXPECT_EQ(r.target, "/status/200");
}

TEST_F(Internet, AnOverridingAddressAtTheDefaultPortGoesToTheOverridesPort) {
    // The server entry pointed at the fixture's address and port: a request
    // to that dotted address at the entry's default port reaches the fixture.
    std::string target = m_server.Host() + ":" + std::to_string(m_server.Port());
    setenv("ZUVO_HOST_SERVER", target.c_str(), 1);
    zuvo::net::HostPort server;
    ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server));
    std::u16string address(m_server.Host().begin(), m_server.Host().end());
    std::unique_ptr<CHttpConnection> c(m_session.GetHttpConnection(address.c_str(), server.port));
    std::unique_ptr<CHttpFile> file(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, u"status/200"));
    EXPECT_TRUE(file->SendRequest());
    unsetenv("ZUVO_HOST_SERVER");
    ASSERT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(m_server.Requests().at(0).target, "/status/200");
}

}  // namespace

namespace {

TEST_F(Internet, OpenUrlFetchesAPageAndGetLengthTellsWhatCanBeRead) {
    CInternetSession session(u"Zuvo-GetBalance", 1, PRE_CONFIG_INTERNET_ACCESS);
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT})
        ASSERT_TRUE(session.SetOption(option, 8000));
    const std::u16string base = u"http://" + m_server.WideHost() + u":" +
                                zuvo::text::Widen(std::to_string(m_server.Port()));
    std::unique_ptr<CHttpFile> file(
        session.OpenURL((base + u"/status/200?body=balance%3A%2012#top").c_str(), 1, INTERNET_FLAG_TRANSFER_ASCII));
    DWORD status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    const ULONGLONG n = file->GetLength();
    ASSERT_EQ(n, 11u);
    std::string body(static_cast<size_t>(n), '\0');
    EXPECT_EQ(file->Read(body.data(), static_cast<UINT>(n)), n);
    EXPECT_EQ(body, "balance: 12");
    EXPECT_EQ(file->GetLength(), 0u);  // the end
    // Any status comes back as a file.
    file.reset(session.OpenURL((base + u"/nothing-here").c_str()));
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 404u);
}

// Moving to the end of an answer tells its announced length and moving
// back answers its start; an answer without a length cannot tell it.
TEST_F(Internet, SeekingAnAnswerTellsItsAnnouncedLength) {
    CInternetSession session(u"Download ZuvoSetup");
    const std::u16string base = u"http://" + m_server.WideHost() + u":" +
                                zuvo::text::Widen(std::to_string(m_server.Port()));
    auto seekError = [](CHttpFile& file, LONGLONG offset, UINT from) -> DWORD {
        try {
            file.Seek(offset, from);
        } catch (const CInternetException& e) {
            return e.m_dwError;
        }
        return 0;
    };
    std::unique_ptr<CHttpFile> file(session.OpenURL((base + u"/bytes/3000").c_str()));
    EXPECT_EQ(file->Seek(0, CHttpFile::end), 3000u);
    EXPECT_EQ(file->Seek(0, CHttpFile::begin), 0u);
    EXPECT_EQ(seekError(*file, 10, CHttpFile::begin), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPERATION));
    char first[1024];
    EXPECT_EQ(file->Read(first, sizeof first), sizeof first);
    EXPECT_EQ(static_cast<unsigned char>(first[1000]), 1000 % 251);  // nothing was skipped
    EXPECT_EQ(file->Seek(0, CHttpFile::end), 3000u);
    EXPECT_EQ(seekError(*file, 0, CHttpFile::begin), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPERATION));
    file.reset(session.OpenURL((base + u"/bytes/3000?nolength=1").c_str()));
    EXPECT_EQ(seekError(*file, 0, CHttpFile::end), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPERATION));
}

TEST_F(Internet, OpenUrlRefusesWhatItCannotFetchAndKeepsItsDeadlines) {
    CInternetSession session(u"Zuvo-GetBalance");
    const std::u16string host = m_server.WideHost() + u":" + zuvo::text::Widen(std::to_string(m_server.Port()));
    struct {
        std::u16string url;
        DWORD error;
    } const cases[] = {
        // https to a server that answers in plain http: no hand-shake.
        {u"https://" + host + u"/", ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
        {u"ftp://" + host + u"/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {u"no scheme", ERROR_INTERNET_INVALID_URL},
        {u"http:///path", ERROR_INTERNET_INVALID_URL},
        {u"http://user:secret@" + host + u"/", ERROR_INTERNET_INVALID_URL},
        {u"http://" + m_server.WideHost() + u":99999/", ERROR_INTERNET_INVALID_URL},
        {u"http://" + m_server.WideHost() + u":8x/", ERROR_INTERNET_INVALID_URL},
        {u"http://" + host + u"/a b", ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { delete session.OpenURL(c.url.c_str()); }), c.error) << zuvo::text::ToUtf8(c.url);
    ASSERT_TRUE(session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 200));
    EXPECT_EQ(ErrorOf([&] { delete session.OpenURL((u"http://" + host + u"/slow/5000").c_str()); }),
              ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(ErrorOf([&] { delete session.OpenURL((u"http://" + host + u"/").c_str(), 1, 0, u"X: 1\nY: 2", -1); }),
              ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace internet_tls_test {

// The machine's extra authority file (the "Captive CA File" machine value);
// an empty path removes the value.
void TrustExtraAuthority(const std::string& caFile) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (caFile.empty()) {
        RegDeleteValueW(key, u"Captive CA File");
    } else {
        const std::u16string path = zuvo::text::FromUtf8(caFile);
        ASSERT_EQ(RegSetValueExW(key, u"Captive CA File", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

class InternetTls : public zuvo::test::MachineRootTest {
protected:
    // An https server whose certificate the shared test CA signed; it names
    // 127.0.0.1 and localhost, not 127.0.0.2.
    zuvo::test::ServerCert m_cert = zuvo::test::TestCa::Shared().ForServer("");
    HttpFixture m_server{"127.0.0.1", 0, HttpFixture::Tls{m_cert.cert, m_cert.key}};
    CInternetSession m_session{u"Zuvo"};

    std::u16string Url(const HttpFixture& server, const char* path) const {
        return zuvo::text::FromUtf8(server.Url(path));
    }
};

// The server's certificate and host are checked against the system's
// authorities plus the machine's extra authority file: only a certificate
// of a trusted authority for the host asked for is accepted, and a request
// that fails the check never reaches the server.
TEST_F(InternetTls, OpenUrlChecksTheCertificateAndTheHostOfAnHttpsServer) {
    zuvo::test::TestCa other(std::string(), "Another Test CA");
    // The same certificate on an address it does not name.
    HttpFixture misnamed("127.0.0.2", 0, HttpFixture::Tls{m_cert.cert, m_cert.key});
    struct {
        const char* what;
        const HttpFixture* server;
        std::string trusted;  // the extra authority file
        DWORD error;          // 0: the page arrives
    } const cases[] = {
        {"a server of a trusted authority", &m_server, zuvo::test::TestCa::Shared().CaFile(), 0},
        {"no extra authority", &m_server, "", ERROR_INTERNET_INVALID_CA},
        {"another authority trusted", &m_server, other.CaFile(), ERROR_INTERNET_INVALID_CA},
        {"a certificate for another host", &misnamed, zuvo::test::TestCa::Shared().CaFile(),
         ERROR_INTERNET_SEC_CERT_CN_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrustExtraAuthority(c.trusted);
        const size_t before = c.server->Requests().size();
        std::unique_ptr<CHttpFile> file;
        const DWORD error = ErrorOf(
            [&] { file.reset(m_session.OpenURL(Url(*c.server, "/status/200?body=secure").c_str())); });
        EXPECT_EQ(error, c.error);
        if (c.error) {
            EXPECT_EQ(c.server->Requests().size(), before) << "nothing was sent";
            continue;
        }
        ASSERT_TRUE(file);
        DWORD status = 0;
        ASSERT_TRUE(file->QueryInfoStatusCode(status));
        EXPECT_EQ(status, 200u);
        char body[16] = {};
        EXPECT_EQ(file->Read(body, sizeof body), 6u);
        EXPECT_STREQ(body, "secure");
        EXPECT_EQ(c.server->Requests().size(), before + 1);
    }
    WCHAR text[128];
    ASSERT_TRUE(CInternetException(ERROR_INTERNET_INVALID_CA).GetErrorMessage(text, 128));
    EXPECT_EQ(std::u16string(text), u"The server's certificate was not issued by a trusted authority");
}

// An https request is bounded as an http one is: a server that takes the
// connection and never answers the hand-shake is ended by the thread's
// request time or, at once, by its cancel event.
TEST_F(InternetTls, WaitLimitsEndAnHttpsRequestStuckInItsHandshake) {
    TrustExtraAuthority(zuvo::test::TestCa::Shared().CaFile());
    HANDLE accepted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(accepted, nullptr);
    ASSERT_NE(cancel, nullptr);
    zuvo::test::HostileServer silent([&](zuvo::test::HostileConnection& c) {
        SetEvent(accepted);
        c.WaitForPeerClose(60000);
    });
    const std::u16string url = u"https://127.0.0.1:" + zuvo::text::Widen(std::to_string(silent.Port())) +
                               u"/status/200";
    struct {
        const char* what;
        bool byCancel;  // else by the request time
        DWORD expected;
    } const cases[] = {
        {"the request time", false, ERROR_INTERNET_TIMEOUT},
        {"the cancel event", true, ERROR_INTERNET_OPERATION_CANCELLED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEvent(accepted);
        zuvo::net::WaitLimits limits;
        limits.requestMs = c.byCancel ? 0 : 300;
        limits.cancel = cancel;
        zuvo::net::ScopedWaitLimits bounded(limits);
        // Without the limits only these ten minutes would end it.
        for (DWORD option :
             {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
            ASSERT_TRUE(m_session.SetOption(option, 600000));
        std::thread canceller;
        if (c.byCancel) {
            canceller = std::thread([&] {
                WaitForSingleObject(accepted, 10000);
                SetEvent(cancel);
            });
        }
        EXPECT_EQ(ErrorOf([&] { delete m_session.OpenURL(url.c_str()); }), c.expected);
        if (canceller.joinable()) canceller.join();
    }
    CloseHandle(cancel);
    CloseHandle(accepted);
}

// As a child role: makes the shared test authority, which lies in a folder
// of its own under /tmp, and writes that folder to the file args[0].
ZUVO_CHILD_ROLE(shared_test_ca) {
    std::ofstream(args.at(0)) << std::filesystem::path(zuvo::test::TestCa::Shared().CaFile()).parent_path().string();
    return 0;
}

// A child role ends its process without static destructors; the shared
// authority's folder goes with it all the same.
TEST(SharedTestCa, AChildRolesAuthorityFolderIsGoneOnceTheRoleEnds) {
    zuvo::test::MachineRoot root;
    const std::string said = root.Path() + "/ca-folder";
    zuvo::test::ChildProcess child("shared_test_ca", {said});
    ASSERT_EQ(child.Wait(), 0);
    std::string folder;
    std::getline(std::ifstream(said), folder);
    ASSERT_EQ(folder.rfind("/tmp/zuvo-test-ca-", 0), 0u) << folder;
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(folder, ec)) << folder << " is left";
    std::filesystem::remove_all(folder, ec);
}

}  // namespace internet_tls_test
