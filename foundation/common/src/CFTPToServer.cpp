#include "CFTPToServer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "CClassFactory.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "CTrigger.h"
#include "DumpSenderNames.h"
#include "IZuvoSocket.h"
#include "NRegEntries.h"
#include "NTriggers.h"
#include "platform/NetWaits.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"

namespace {

// How much of a reply is read.
constexpr size_t kMaxReply = 1024;
// The waits of one upload besides its chunks: the connection, the greeting,
// USER, PASS, TYPE, PASV, STOR and the final reply.
constexpr unsigned kDialogueWaits = 8;
// What the whole upload may take beyond its throttled schedule, per chunk:
// the data must move at a chunk a second at least.
constexpr unsigned kChunkSlackMs = 1000;
// Reply codes the dialogue expects (RFC 959).
constexpr unsigned kReplyReady = 220;
constexpr unsigned kReplyNeedPassword = 331;
constexpr unsigned kReplyLoggedIn = 230;
constexpr unsigned kReplyCommandOk = 200;
constexpr unsigned kReplyPassive = 227;
constexpr unsigned kReplyClosingData = 226;
constexpr unsigned kReplyFileActionOk = 250;
// Bytes sent per chunk: one Ethernet frame's worth of payload.
constexpr unsigned kChunk = 1460;
// The diagnostics account, unless the machine's settings name another.
constexpr const WCHAR* kDefaultUser = u"dnlord";
constexpr const WCHAR* kDefaultPassword = u"falcon73";
// Setting texts are read into buffers of this many characters.
constexpr UINT kSettingChars = 256;

IZuvoSocket* MakeSocket() { return dynamic_cast<IZuvoSocket*>(CClassFactory::GetInterface(EInterfaceType::Socket)); }

// A setting of the account: its 8-bit text, or the default when it is not
// set. False for a text that could end a command line early.
bool AccountSetting(const WCHAR* name, const WCHAR* fallback, std::string& out) {
    WCHAR buffer[kSettingChars] = {};
    CMachineProperty setting(name, NRegEntries::APP_PROP_PATH);
    const WCHAR* text = setting.GetStr(buffer, kSettingChars) && buffer[0] ? buffer : fallback;
    std::string narrow;
    if (!zuvo::text::Narrow(text, narrow) || narrow.empty()) return false;
    for (unsigned char c : narrow)
        if (c < 0x20 || c == 0x7F) return false;
    out = narrow;
    return true;
}

// The global exit trigger's event: setting it ends every wait of an upload.
HANDLE ExitEvent() {
    auto* trigger = dynamic_cast<CTrigger*>(CThreadsMan::GetInstance().GetExitTrigger());
    return trigger ? static_cast<HANDLE>(*trigger) : nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CFTPToServer::CFTPToServer(unsigned serverAddress, unsigned delayMs, unsigned waitMs)
    : m_serverAddress(serverAddress),
      m_delay(delayMs),
      m_wait(waitMs ? waitMs : kDefaultWaitMs),
      m_control(MakeSocket()),
      m_data(MakeSocket()) {
    zuvo::net::HostPort ftp;
    if (zuvo::net::OutsideHost(zuvo::net::hosts::kFtp, ftp) && ftp.port) m_serverPort = ftp.port;
}

CFTPToServer::~CFTPToServer() {
    delete m_control;
    delete m_data;
}

void CFTPToServer::CloseSockets() {
    if (m_data) m_data->Close();
    if (m_control) m_control->Close();
}

bool CFTPToServer::SendLine(const std::string& line) {
    return m_control->Send(line.data(), static_cast<int>(line.size())) == static_cast<int>(line.size());
}

DWORD CFTPToServer::WaitLeft() const {
    uint64_t now = zuvo::net::NetNowMs();
    if (now >= m_deadline) return 0;
    return static_cast<DWORD>(std::min<uint64_t>(m_deadline - now, m_wait));
}

unsigned CFTPToServer::ReplyCode(const char* text, size_t length, size_t* end) {
    if (!text) return 0;
    // A reply is one line "ddd text", or lines from "ddd-text" up to a line
    // that begins with the same code and a blank (RFC 959, 4.2).
    unsigned first = 0;
    size_t start = 0;
    while (start < length) {
        const char* nl = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
        if (!nl) return 0;
        size_t next = static_cast<size_t>(nl - text) + 1;
        std::string_view line(text + start, next - start - 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool coded = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
        unsigned code = coded ? static_cast<unsigned>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'))
                              : 0;
        if (first == 0) {
            // The first line must carry the code.
            if (!coded || code < 100) return 0;
            first = code;
        }
        if (coded && code == first && (line.size() == 3 || line[3] == ' ')) {
            if (end) *end = next;
            return code;
        }
        if (start == 0 && !(line.size() > 3 && line[3] == '-')) return 0;  // neither one line nor a multi-line start
        start = next;
    }
    return 0;
}

unsigned CFTPToServer::ReadReply(std::string& reply) {
    // A read may have brought the start of the next reply too: it waits here.
    reply.swap(m_pending);
    m_pending.clear();
    char buffer[kMaxReply];
    size_t end = 0;
    for (;;) {
        if (unsigned code = ReplyCode(reply.data(), reply.size(), &end)) {
            m_pending.assign(reply, end, std::string::npos);
            reply.resize(end);
            return code;
        }
        DWORD left = WaitLeft();
        if (left == 0 || reply.size() >= kMaxReply) return 0;
        int n = m_control->Read(buffer, static_cast<int>(kMaxReply - reply.size()), left);
        if (n <= 0) return 0;
        reply.append(buffer, static_cast<size_t>(n));
    }
}

EFTPToServerErrorCodes CFTPToServer::StartSendFileToServer(const WCHAR* remoteName, const unsigned char* data,
                                                           unsigned length) {
    if (!m_control || !m_data) return FTP_SOCKET_NOT_CREATED;
    m_control->InitializeSocket(SOCKET_TYPE_TCP);
    m_data->InitializeSocket(SOCKET_TYPE_TCP);
    m_sent = 0;
    m_total = length;
    m_buffer = data;
    if (!m_control->IsSocketValid() || !m_data->IsSocketValid()) return FTP_SOCKET_NOT_CREATED;
    // The whole upload's deadline: every wait of the dialogue, then the
    // throttled schedule with its slack.
    uint64_t chunks = (static_cast<uint64_t>(length) + kChunk - 1) / kChunk;
    m_deadline = zuvo::net::NetNowMs() + static_cast<uint64_t>(kDialogueWaits) * m_wait +
                 chunks * (static_cast<uint64_t>(m_delay) + kChunkSlackMs);
    EFTPToServerErrorCodes rc;
    {
        zuvo::net::WaitLimits limits;
        limits.connectMs = WaitLeft();
        limits.sendMs = limits.connectMs;
        limits.cancel = ExitEvent();
        zuvo::net::ScopedWaitLimits bounded(limits);
        rc = ConnectToFTPServer();
        if (rc == FTP_SUCCESS) rc = DoLogin();
        if (rc == FTP_SUCCESS) rc = StartSendFile(remoteName);
    }
    if (rc != FTP_SUCCESS) CloseSockets();
    return rc;
}

EFTPToServerErrorCodes CFTPToServer::ConnectToFTPServer() {
    return m_control->Connect(m_serverAddress, m_serverPort) ? FTP_SUCCESS : FTP_CONNECT_FAILED;
}

EFTPToServerErrorCodes CFTPToServer::DoLogin() {
    std::string user, password, reply;
    if (!AccountSetting(PROP_FTP_USER, kDefaultUser, user) ||
        !AccountSetting(PROP_FTP_PASSWORD, kDefaultPassword, password))
        return FTP_LOGIN_FAILED;
    // Each step goes on only on the reply that means it may: the password
    // is sent only when the server asks for it.
    if (ReadReply(reply) != kReplyReady) return FTP_LOGIN_FAILED;
    if (!SendLine("USER " + user + "\r\n")) return FTP_LOGIN_FAILED;
    unsigned code = ReadReply(reply);
    if (code == kReplyNeedPassword) {
        if (!SendLine("PASS " + password + "\r\n")) return FTP_LOGIN_FAILED;
        code = ReadReply(reply);
    }
    if (code != kReplyLoggedIn) return FTP_LOGIN_FAILED;
    if (!SendLine("TYPE I\r\n") || ReadReply(reply) != kReplyCommandOk) return FTP_LOGIN_FAILED;
    if (!SendLine("PASV\r\n") || ReadReply(reply) != kReplyPassive) return FTP_LOGIN_FAILED;
    unsigned advertised = 0;
    if (!AnalyzePassiveModeResponse(reply.c_str(), &advertised, &m_dataPort)) return FTP_LOGIN_FAILED;
    // The data connection goes where the control connection went: an address
    // in the reply could point the upload at any other host.
    m_dataAddress = m_serverAddress;
    return FTP_SUCCESS;
}

bool CFTPToServer::AnalyzePassiveModeResponse(const char* reply, unsigned* dataAddress, unsigned short* dataPort) {
    if (!reply) return false;
    const char* p = std::strstr(reply, " (");
    if (!p) return false;
    p += 2;
    unsigned values[6];
    for (int i = 0; i < 6; ++i) {
        // Servers put blanks after the commas; a number may follow them.
        while (*p == ' ' || *p == '\t') ++p;
        if (!IsDigit(*p)) return false;
        unsigned v = 0;
        for (int digits = 0; IsDigit(*p); ++p) {
            if (++digits > 3) return false;
            v = v * 10 + static_cast<unsigned>(*p - '0');
        }
        if (v > 255) return false;
        values[i] = v;
        if (*p != (i < 5 ? ',' : ')')) return false;
        ++p;
    }
    unsigned port = values[4] * 256 + values[5];
    if (port == 0) return false;
    if (dataAddress) *dataAddress = values[0] | (values[1] << 8) | (values[2] << 16) | (values[3] << 24);
    if (dataPort) *dataPort = static_cast<unsigned short>(port);
    return true;
}

EFTPToServerErrorCodes CFTPToServer::StartSendFile(const WCHAR* remoteName) {
    std::string name;
    if (!remoteName || !zuvo::text::Narrow(remoteName, name) || name.empty()) return FTP_TRANSFER_FAILED;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return FTP_TRANSFER_FAILED;  // would end the command early
    if (!SendLine("STOR " + name + "\r\n")) return FTP_TRANSFER_FAILED;
    if (!m_data->Connect(m_dataAddress, m_dataPort)) return FTP_TRANSFER_FAILED;
    // A preliminary reply (125 or 150) lets the data go; a refusal (a 4xx
    // or 5xx, say for a name the server will not take) ends the upload.
    std::string reply;
    unsigned code = ReadReply(reply);
    return code >= 100 && code < 200 ? FTP_SUCCESS : FTP_TRANSFER_FAILED;
}

EFTPToServerErrorCodes CFTPToServer::ContinueSendFileToServer(unsigned* sent, unsigned* total) {
    EFTPToServerErrorCodes rc;
    {
        zuvo::net::WaitLimits limits;
        limits.sendMs = WaitLeft();
        limits.cancel = ExitEvent();
        zuvo::net::ScopedWaitLimits bounded(limits);
        // Past the upload's deadline nothing more is sent.
        rc = limits.sendMs ? ContinueSendFile() : FTP_TRANSFER_FAILED;
        bool complete = m_sent >= m_total;
        if (complete && rc == FTP_SUCCESS) DisconnectFromFTPServer();
    }
    if (sent) *sent = m_sent;
    if (total) *total = m_total;
    if (m_sent >= m_total || rc != FTP_SUCCESS) CloseSockets();
    return rc;
}

EFTPToServerErrorCodes CFTPToServer::ContinueSendFile() {
    if (!m_control || !m_data) return FTP_SOCKET_NOT_CREATED;
    if (m_sent < m_total) {
        unsigned chunk = m_total - m_sent < kChunk ? m_total - m_sent : kChunk;
        int n = m_data->Send(reinterpret_cast<const char*>(m_buffer + m_sent), static_cast<int>(chunk));
        if (n <= 0) return FTP_TRANSFER_FAILED;
        m_sent += static_cast<unsigned>(n);
        // The pause keeps the upload from crowding the engine's own traffic;
        // shutting down abandons it.
        if (NTriggers::WaitForTrigger(CThreadsMan::GetInstance().GetExitTrigger(), m_delay)) return FTP_TRANSFER_FAILED;
    }
    if (m_sent < m_total) return FTP_SUCCESS;
    m_data->Close();
    std::string reply;
    if (ReadReply(reply) == 0) return FTP_TRANSFER_FAILED;
    return VerifyDataTransfer(reply.c_str()) ? FTP_SUCCESS : FTP_TRANSFER_FAILED;
}

bool CFTPToServer::VerifyDataTransfer(const char* reply) {
    if (!reply) return false;
    // The code says whether the file arrived, not the words around it
    // ("451 File not successfully transferred" did not).
    std::string text(reply);
    if (text.empty() || text.back() != '\n') text += "\r\n";
    unsigned code = 0, last = 0;
    size_t at = 0, end = 0;
    while (at < text.size() && (code = ReplyCode(text.data() + at, text.size() - at, &end)) != 0) {
        last = code;
        at += end;
    }
    return last == kReplyClosingData || last == kReplyFileActionOk;
}

void CFTPToServer::DisconnectFromFTPServer() { SendLine("QUIT\r\n"); }
