// WISPr login and logout against the gateway: every path of the exchange
// with its result and error code, the form the credentials travel in, and
// where they may travel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "CHotspotGateClient.h"
#include "HotspotGatewayFixture.h"
#include "HotspotTestBase.h"
#include "ZuvoLogger.h"

namespace zuvo::test {
namespace {

// Drives CHotspotGateClient through login and logout against a scripted gateway and judges each
// run by its return value, GetLastError, the delays the sleeper recorded and the requests the
// gateway received. A GatewayScenario picks the gateway's answers, so it has to be set before the
// client makes a call, as do machine settings and the time limit. GetWISPrData is read after the
// login, because it reports what the exchange learnt. The recorded delays are static and shared by
// all clients, so loops over several cases clear them first.
class Login : public HotspotTest {};

TEST_F(Login, EveryPathOfTheExchange) {
    struct Case {
        const char* name;
        GatewayScenario scenario;
        bool ok;
        // Independent of ok: the abort 150 row fails with WISPR_NO_ERROR, so a caller has to look
        // at the return value as well as the error.
        eWISPrErrors error;
        // Seconds, one entry for each wait that really took place. A proxy delay of 5 is waited
        // and gives {5}; a delay of 6 is refused, so the list stays empty.
        std::vector<uint32_t> slept;
        // Set as soon as a proxy reply was seen, even when the login then fails, as in the delay 6
        // and NextURL rows.
        bool proxied;
        // Not the same as ok. A login that is still pending, or whose poll gets a wrong answer,
        // fails but keeps the logoff URL, while a 201 without a results URL leaves none.
        bool logoffKnown;
    } cases[] = {
        {"success 120/50", {.page = "wispr200", .login = "50"}, true, WISPR_NO_ERROR, {}, false, true},
        {"success after 302 redirect", {.page = "redirect", .login = "50"}, true, WISPR_NO_ERROR, {}, false, true},
        {"302 carrying the XML", {.page = "wispr302", .login = "50"}, true, WISPR_NO_ERROR, {}, false, true},
        {"rejected 120/100", {.page = "wispr200", .login = "100"}, false, WISPR_LOGIN_REJECTED, {}, false, false},
        {"gateway error 120/102", {.page = "wispr200", .login = "102"}, false, WISPR_GATEWAY_ERROR, {}, false, false},
        {"gateway error 120/255", {.page = "wispr200", .login = "255"}, false, WISPR_GATEWAY_ERROR, {}, false, false},
        {"pending then 140/50",
         {.page = "wispr200", .login = "201", .delay = 2},
         true,
         WISPR_NO_ERROR,
         {2},
         false,
         true},
        {"pending for good",
         {.page = "wispr200", .login = "201x", .delay = 1},
         false,
         WISPR_STILL_PENDING,
         {1},
         false,
         true},
        {"poll answered 130",
         {.page = "wispr200", .login = "201poll130"},
         false,
         WISPR_UNEXPECTED_REPLY,
         {},
         false,
         true},
        {"201 without results URL",
         {.page = "wispr200", .login = "201nourl"},
         false,
         WISPR_MISSING_TAG,
         {},
         false,
         false},
        {"140 answered to the login", {.page = "wispr200", .login = "140"}, true, WISPR_NO_ERROR, {}, false, true},
        {"abort 150", {.page = "wispr200", .login = "150"}, false, WISPR_NO_ERROR, {}, false, false},
        // After the credentials only 120, 140 or 150 may come: a login page
        // or a proxy notification would have them sent again.
        {"POST answered 100 again",
         {.page = "wispr200", .login = "again"},
         false,
         WISPR_UNEXPECTED_REPLY,
         {},
         false,
         false},
        {"POST answered 110", {.page = "wispr200", .login = "proxy"}, false, WISPR_UNEXPECTED_REPLY, {}, false, false},
        {"success after relative redirect",
         {.page = "relredirect", .login = "50"},
         true,
         WISPR_NO_ERROR,
         {},
         false,
         true},
        {"proxy 110 with delay 5", {.page = "proxy", .login = "50", .delay = 5}, true, WISPR_NO_ERROR, {5}, true, true},
        {"proxy 110 delay 6",
         {.page = "proxy", .login = "50", .delay = 6},
         false,
         WISPR_DELAY_TOO_LONG,
         {},
         true,
         false},
        {"proxy NextURL not 100", {.page = "proxybad"}, false, WISPR_PROXY_NOT_REDIRECT, {}, true, false},
        {"no ResponseCode", {.page = "nocode"}, false, WISPR_MISSING_TAG, {}, false, false},
        {"open network", {.page = "open"}, false, WISPR_MISSING_TAG, {}, false, false},
        {"bare 302 without location", {.page = "nolocation"}, false, WISPR_NO_LOCATION, {}, false, false},
        {"plain http login URL",
         {.page = "wispr200", .loginScheme = "http"},
         false,
         WISPR_INSECURE_LOGIN_URL,
         {},
         false,
         false},
    };
    // One gateway, switched from case to case.
    HotspotGatewayFixture gw({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so without this a row would also see the delays of
        // the rows before it.
        RecordingSleep::Slept().clear();
        gw.SetScenario(c.scenario);
        // A new client for each row keeps the last error and the learnt URLs of one exchange out
        // of the next.
        CHotspotGateClient client;
        EXPECT_EQ(client.WISPrLogin("alice", "s3cret pw&"), c.ok);
        EXPECT_EQ(client.GetLastError(), c.error);
        EXPECT_EQ(RecordingSleep::Slept(), c.slept);
        // A refused delay or a refused plain-http login stops before the next
        // request, and the credentials are sent once at most.
        size_t posts = 0;
        for (const auto& r : gw.Requests()) {
            // The comparison adds 1 for a POST and 0 for anything else.
            posts += r.method == "POST";
            // The delay comes with the proxy reply, so refusing it must also keep the client from
            // fetching that reply's next page.
            if (c.error == WISPR_DELAY_TOO_LONG) {
                EXPECT_NE(r.target, "/next");
            }
            if (c.error == WISPR_INSECURE_LOGIN_URL) {
                EXPECT_NE(r.method, "POST");
            }
        }
        EXPECT_LE(posts, 1u);
        std::string base, location, url, abortUrl, logoff;
        // Starts as the opposite of the expected value, so the check below passes only if
        // GetWISPrData writes the flag. In the 120/50 row it starts true and must come back false.
        bool proxied = !c.proxied;
        client.GetWISPrData(base, location, url, abortUrl, logoff, proxied);
        EXPECT_EQ(proxied, c.proxied);
        EXPECT_EQ(logoff, c.logoffKnown ? gw.HttpsUrl("/logoff") : "");
        // After a successful login the test page is open.
        if (c.ok) {
            SCaptiveInfo info = CHotspotGateClient().GetCaptiveInfo("00:00:00:00:01:01", "Spot");
            EXPECT_FALSE(info.m_bWISPr);
            EXPECT_FALSE(info.m_bAcceptTerms);
        }
    }
}

// The whole exchange has a time limit of its own: a gateway that holds its
// answer is cut at the limit, and a delay the limit cannot hold is refused
// without waiting.
TEST_F(Login, WholeExchangeEndsAtItsTimeLimit) {
    struct Case {
        const char* name;
        GatewayScenario scenario;
        // A held answer that is cut at the limit is reported as a failed send, while a delay that
        // cannot fit shares its code with one that is too long by itself.
        eWISPrErrors error;
    } cases[] = {
        {"answer held", {.page = "wispr200", .login = "hold"}, WISPR_SEND_FAILED},
        {"delay beyond the limit", {.page = "wispr200", .login = "201", .delay = 5}, WISPR_DELAY_TOO_LONG},
    };
    // The limit is in milliseconds and the gateway's delay in seconds: 5 s cannot fit into 3000
    // ms. TearDown sets the limit back to 0, so it does not reach later tests.
    CWISPrSession::SetLoginTimeLimit(3000);
    HotspotGatewayFixture gw({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSleep::Slept().clear();
        gw.SetScenario(c.scenario);
        CHotspotGateClient client;
        EXPECT_FALSE(client.WISPrLogin("alice", "pw"));
        EXPECT_EQ(client.GetLastError(), c.error);
        EXPECT_TRUE(RecordingSleep::Slept().empty());
    }
}

// The user name holds a space and the password holds '&', '=' and '%', the characters that would
// break a form body if they were sent unencoded.
TEST_F(Login, FormBodyAndLearntUrls) {
    HotspotGatewayFixture gw({.page = "wispr200", .login = "50"});
    CHotspotGateClient client;
    ASSERT_TRUE(client.WISPrLogin("alice smith", "p&ss=w%rd"));
    std::string base, location, url, abortUrl, logoff;
    bool proxied = true;
    client.GetWISPrData(base, location, url, abortUrl, logoff, proxied);
    EXPECT_EQ(base, gw.HttpsUrl("/login"));
    // The login URL is handed out as the page wrote it, with "&amp;" still undecoded, while the
    // base above is the same URL cut before the '?'.
    EXPECT_EQ(url, gw.HttpsUrl("/login") + "?res=notyet&amp;uamip=10.0.0.1;x&amp;uamport=3990");
    EXPECT_EQ(location, "Zuvo_Test_Spot");
    EXPECT_EQ(abortUrl, gw.HttpUrl("/abort"));
    EXPECT_FALSE(proxied);

    std::vector<GatewayRequest> posts;
    for (const auto& r : gw.Requests())
        if (r.method == "POST") posts.push_back(r);
    // Stops the test here if the count is wrong, since the lines below index posts[0].
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/login");
    // The login URL's query moves into the body: its parameters come first, in their order, split
    // at "&amp;", and the ";x" stays part of uamip. The encoded credentials follow, "p&ss=w%rd"
    // becoming "p%26ss%3Dw%25rd", and then the fixed fields.
    EXPECT_EQ(posts[0].body,
              "res=notyet&uamip=10.0.0.1;x&uamport=3990&UserName=alice+smith&Password=p%26ss%3Dw%25rd"
              "&button=Login&FNAME=0&OriginatingServer=site.zuvo.example");
}

TEST_F(Login, PlainHttpLoginOnlyWhereTheSettingAllowsIt) {
    HotspotGatewayFixture gw({.page = "wispr200", .login = "50", .loginScheme = "http"});
    {
        CHotspotGateClient client;
        EXPECT_FALSE(client.WISPrLogin("alice", "pw"));
        EXPECT_EQ(client.GetLastError(), WISPR_INSECURE_LOGIN_URL);
        for (const auto& r : gw.Requests()) EXPECT_NE(r.method, "POST");
    }
    // The gateway's host is the second entry, after a ';' and a blank, so the list must be split
    // and trimmed for the login below to pass.
    SetMachineSetting(u"Captive Plain Http Hosts", "other.example; 127.0.0.1");
    CHotspotGateClient client;
    EXPECT_TRUE(client.WISPrLogin("alice", "pw"));
    EXPECT_EQ(client.GetLastError(), WISPR_NO_ERROR);
}

// A caller that checked the login page's host pins it: the login fetches
// the page anew and sends nothing when it names another host.
TEST_F(Login, CredentialsGoOnlyToTheRequiredLoginHost) {
    HotspotGatewayFixture gw({.page = "wispr200", .login = "50"});
    struct Case {
        const char* required;  // null: none
        bool ok;
        eWISPrErrors error;
    } cases[] = {
        {nullptr, true, WISPR_NO_ERROR},
        {"", true, WISPR_NO_ERROR},
        {"127.0.0.1", true, WISPR_NO_ERROR},
        {"login.other.example", false, WISPR_LOGIN_HOST_REFUSED},
        {"127.0.0.10", false, WISPR_LOGIN_HOST_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required ? c.required : "(null)");
        // A successful login leaves the gateway open, so the login page has to be put back before
        // each row.
        gw.SetScenario({.page = "wispr200", .login = "50"});
        CHotspotGateClient client;
        // The pin has to be set before WISPrLogin, which checks it against the page it fetches
        // itself.
        client.RequireLoginHost(c.required);
        EXPECT_EQ(client.WISPrLogin("alice", "pw"), c.ok);
        EXPECT_EQ(client.GetLastError(), c.error);
        size_t posts = 0;
        for (const auto& r : gw.Requests()) posts += r.method == "POST";
        EXPECT_EQ(posts, c.ok ? 1u : 0u);
    }
}

TEST_F(Login, TextLogOfTheExchangeHoldsNoPassword) {
    HotspotGatewayFixture gw({.page = "nocode"});
    std::string path = m_root.Path() + "/wispr.log";
    CHotspotGateClient client;
    client.SetLogging(path.c_str());
    EXPECT_FALSE(client.WISPrLogin("alice", "TopSecret42"));
    // The client still exists here, so the lines must have reached the file without waiting for
    // its destructor.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("WISPr Login started"), std::string::npos);
    EXPECT_NE(text.str().find("Error: expected XML tag [ResponseCode] is missing"), std::string::npos);
    // The code is logged as a number: 8 is WISPR_MISSING_TAG, the error a page without
    // ResponseCode gives. Renumbering eWISPrErrors would change this text.
    EXPECT_NE(text.str().find("Login completed. Status: [0], Error code: [8]"), std::string::npos);
    EXPECT_EQ(text.str().find("TopSecret42"), std::string::npos);
}

// The text log holds gateway replies with their cookies: it is made 0640
// like every file of the product, and it is bounded as the trace log is.
TEST_F(Login, TextLogIsPrivateToTheGroupAndBounded) {
    // Under this mask a file created with the usual 0666 would end up as 0644, so only an explicit
    // mode gives the 0640 expected below. The mask belongs to the whole process and is put back
    // afterwards.
    mode_t previous = umask(022);
    std::string path = m_root.Path() + "/wispr.log";
    {
        ZuvoLogger logger;
        ASSERT_TRUE(logger.Open(path));
        // With its newline each line takes 1000 bytes, which is why the loop counts size() + 1.
        // Three times the limit makes the log roll over more than once, so an existing backup has
        // to be replaced too.
        const std::string line(999, 'r');
        for (uint64_t written = 0; written < 3 * ZuvoLogger::MAX_LOG_BYTES; written += line.size() + 1)
            logger.Write(line);
        logger.Write("last line");
    }
    umask(previous);
    // The log and its one backup, the backup full up to a line.
    for (const std::string& file : {path, path + ".bak"}) {
        SCOPED_TRACE(file);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_LE(static_cast<uint64_t>(st.st_size), ZuvoLogger::MAX_LOG_BYTES);
        if (file != path) {
            // The log rolls over only when the next line no longer fits, so less than one
            // 1000-byte line may be left free in the backup.
            EXPECT_GT(static_cast<uint64_t>(st.st_size), ZuvoLogger::MAX_LOG_BYTES - 1000);
        }
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Nine characters and the newline make the 10 bytes compared; the newest line must be in the
    // log itself, not in the backup.
    EXPECT_EQ(text.str().substr(text.str().size() - 10), "last line\n");
}

TEST_F(Login, Logout) {
    struct Case {
        const char* logoff;
        bool ok;
        eWISPrErrors error;
    } cases[] = {{"150", true, WISPR_NO_ERROR}, {"151", false, WISPR_UNEXPECTED_REPLY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logoff);
        HotspotGatewayFixture gw({.page = "wispr200", .logoff = c.logoff});
        CHotspotGateClient client;
        // Logout needs no login before it: the logoff URL is all it takes.
        EXPECT_EQ(client.WISPrLogout(gw.HttpsUrl("/logoff").c_str()), c.ok);
        EXPECT_EQ(client.GetLastError(), c.error);
    }
    CHotspotGateClient client;
    // An empty URL and a null user name are both refused as bad arguments. The client is reused,
    // so each GetLastError must describe the call just before it.
    EXPECT_FALSE(client.WISPrLogout(""));
    EXPECT_EQ(client.GetLastError(), WISPR_BAD_ARGUMENTS);
    EXPECT_FALSE(client.WISPrLogin(nullptr, "pw"));
    EXPECT_EQ(client.GetLastError(), WISPR_BAD_ARGUMENTS);
    // A logoff URL whose certificate cannot be checked fails to send.
    HotspotGatewayFixture gw({});
    SetMachineSetting(u"Captive CA File", "");
    EXPECT_FALSE(client.WISPrLogout(gw.HttpsUrl("/logoff").c_str()));
    EXPECT_EQ(client.GetLastError(), WISPR_SEND_FAILED);
}

}  // namespace
}  // namespace zuvo::test
