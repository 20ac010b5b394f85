// The FTP client against servers that misbehave on purpose, on loopback: one
// that refuses the account, one that stops reading the upload, one whose
// accept queue is full. Every wait of the client must end: by its deadline,
// or at once when the exit trigger is set.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CFTPToServer.h"
#include "CThreadsMan.h"
#include "FtpFixture.h"
#include "HostileServer.h"
#include "ITrigger.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "ScopedEnv.h"

namespace {

using zuvo::test::HostileConnection;
using zuvo::test::HostileServer;

// 127.0.0.1 as the socket layer takes it (the first octet in the lowest byte).
constexpr unsigned kLoopback = 0x0100007Fu;

// A scripted FTP server: it greets, answers USER with userReply, and (when
// the dialogue gets that far) enters passive mode, takes STOR with a 150 and
// accepts the data connection, which it then never reads. It records every
// command line.
class ScriptedFtp {
public:
    explicit ScriptedFtp(std::string userReply = "331 Password please")
        : m_userReply(std::move(userReply)), m_server([this](HostileConnection& c) { Serve(c); }, 4) {}
    ~ScriptedFtp() {
        m_server.Stop();
        if (m_dataListen >= 0) close(m_dataListen);
    }
    uint16_t Port() const { return m_server.Port(); }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_commands;
    }
    // Set once the data connection is accepted and left unread.
    std::future<void> DataAccepted() { return m_dataAccepted.get_future(); }

private:
    void Serve(HostileConnection& c) {
        if (!c.Send("220 Ready\r\n")) return;
        for (;;) {
            std::string line;
            if (!c.ReadUntil(line, "\r\n", 60000)) return;
            line.resize(line.size() - 2);
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_commands.push_back(line);
            }
            std::string verb = line.substr(0, line.find(' '));
            std::string reply;
            if (verb == "USER") reply = m_userReply;
            else if (verb == "PASS") reply = "230 Logged in";
            else if (verb == "TYPE") reply = "200 Binary";
            else if (verb == "PASV") reply = Passive();
            else if (verb == "STOR") {
                if (!c.Send("150 Go ahead\r\n")) return;
                int data = accept4(m_dataListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (data < 0) return;
                m_dataAccepted.set_value();
                // Never read: the client's sends fill the buffers and block.
                c.WaitForPeerClose(120000);
                close(data);
                return;
            } else reply = "502 Not here";
            if (!c.Send(reply + "\r\n")) return;
        }
    }
    // Opens the data listener with a small receive buffer, and names it.
    std::string Passive() {
        m_dataListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int small = 4096;
        setsockopt(m_dataListen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(m_dataListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_dataListen, 1);
        getsockname(m_dataListen, reinterpret_cast<sockaddr*>(&a), &len);
        unsigned port = ntohs(a.sin_port);
        return "227 Entering Passive Mode (127, 0, 0, 1, " + std::to_string(port / 256) + ", " +
               std::to_string(port % 256) + ")";
    }

    std::string m_userReply;
    std::mutex m_lock;
    std::vector<std::string> m_commands;
    int m_dataListen = -1;
    std::promise<void> m_dataAccepted;
    HostileServer m_server;
};

class FtpHostile : public zuvo::test::MachineRootTest {
protected:
    void TearDown() override { CThreadsMan::GetInstance().GetExitTrigger()->Reset(); }

    // Runs a whole upload on a thread of its own; its outcome when it ends.
    std::future<EFTPToServerErrorCodes> UploadAsync(uint16_t port, unsigned waitMs, size_t bytes) {
        m_data.assign(bytes, 'u');
        m_env.reset();  // the earlier value back first
        m_env = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_HOST_FTP", "127.0.0.1:" + std::to_string(port));
        return std::async(std::launch::async, [this, waitMs] {
            CFTPToServer ftp(kLoopback, 0, waitMs);
            auto* bytes = reinterpret_cast<const unsigned char*>(m_data.data());
            EFTPToServerErrorCodes rc = ftp.StartSendFileToServer(u"hostile.zip", bytes,
                                                                  static_cast<unsigned>(m_data.size()));
            unsigned sent = 0, total = static_cast<unsigned>(m_data.size());
            while (rc == FTP_SUCCESS && sent != total) {
                rc = ftp.ContinueSendFileToServer(&sent, &total);
                m_progress = sent;
            }
            return rc;
        });
    }
    // Polls until the upload's progress has stood still for a while: its
    // send is blocked on a full connection.
    bool WaitUntilStalled() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        unsigned last = ~0u;
        int still = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            unsigned now = m_progress;
            still = (now == last && now > 0) ? still + 1 : 0;
            if (still >= 20) return true;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    std::string m_data;
    std::atomic<unsigned> m_progress{0};
    std::unique_ptr<zuvo::test::ScopedEnv> m_env;
};

TEST_F(FtpHostile, RefusedAccountGetsNoPassword) {
    for (const char* refusal : {"530 Not logged in", "421 Service not available", "500 What?"}) {
        ScriptedFtp server(refusal);
        auto upload = UploadAsync(server.Port(), 2000, 10);
        ASSERT_EQ(upload.wait_for(std::chrono::seconds(60)), std::future_status::ready) << refusal;
        EXPECT_EQ(upload.get(), FTP_LOGIN_FAILED) << refusal;
        auto commands = server.Commands();
        ASSERT_FALSE(commands.empty()) << refusal;
        EXPECT_EQ(commands[0].rfind("USER ", 0), 0u) << refusal;
        for (const std::string& c : commands) EXPECT_NE(c.rfind("PASS", 0), 0u) << refusal;
    }
}

TEST_F(FtpHostile, UploadToAServerThatStopsReadingEndsByItsDeadline) {
    ScriptedFtp server;
    auto accepted = server.DataAccepted();
    // Far more than the socket buffers take, sent without pauses.
    auto upload = UploadAsync(server.Port(), 1000, 64u << 20);
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(upload.get(), FTP_TRANSFER_FAILED);
    EXPECT_EQ(accepted.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST_F(FtpHostile, ExitTriggerEndsABlockedUploadAtOnce) {
    ScriptedFtp server;
    // Waits far longer than this test may take: only the trigger can end it.
    auto upload = UploadAsync(server.Port(), 600000, 64u << 20);
    ASSERT_TRUE(WaitUntilStalled());
    CThreadsMan::GetInstance().GetExitTrigger()->Set();
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(upload.get(), FTP_TRANSFER_FAILED);
}

TEST_F(FtpHostile, ConnectionToAFullAcceptQueueEndsByItsDeadline) {
    // A listener that never accepts, its queue filled by connections of ours:
    // a further connection waits for an answer to its SYN that never comes.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    auto upload = UploadAsync(ntohs(a.sin_port), 1000, 10);
    auto status = upload.wait_for(std::chrono::seconds(60));
    close(listener);  // ends a connect that did not end by itself
    for (int f : fillers) close(f);
    ASSERT_EQ(status, std::future_status::ready);
    EXPECT_EQ(upload.get(), FTP_CONNECT_FAILED);
}

TEST_F(FtpHostile, NotSuccessfullyTransferredIsAFailure) {
    zuvo::test::FtpFixtureOptions options;
    options.finalReply = "451 File not successfully transferred";
    zuvo::test::FtpFixture server(options);
    auto upload = UploadAsync(server.Port(), 15000, 3000);
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(upload.get(), FTP_TRANSFER_FAILED);
}

}  // namespace
