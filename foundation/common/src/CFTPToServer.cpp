#include "CFTPToServer.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "CClassFactory.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "DumpSenderNames.h"
#include "IZuvoSocket.h"
#include "NRegEntries.h"
#include "NTriggers.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"

namespace {

// How long each reply may take, and how much of it is read.
constexpr DWORD kReplyWaitMs = 15000;
constexpr size_t kMaxReply = 1024;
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

// Whether text holds a complete final reply: a line of three digits and a
// blank (or the line's end); lines of a multi-line reply ("123-") go before it.
bool HasFinalReply(const std::string& text, size_t& end) {
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return false;
        std::string_view line(text.data() + start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                      std::isdigit(static_cast<unsigned char>(line[1])) &&
                      std::isdigit(static_cast<unsigned char>(line[2]));
        if (digits && (line.size() == 3 || line[3] == ' ')) {
            end = nl + 1;
            return true;
        }
        start = nl + 1;
    }
    return false;
}

}  // namespace

CFTPToServer::CFTPToServer(unsigned serverAddress, unsigned delayMs)
    : m_serverAddress(serverAddress), m_delay(delayMs), m_control(MakeSocket()), m_data(MakeSocket()) {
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

bool CFTPToServer::ReadReply(std::string& reply) {
    reply.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    char buffer[kMaxReply];
    size_t end = 0;
    while (!HasFinalReply(reply, end)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || reply.size() >= kMaxReply) return false;
        int n = m_control->Read(buffer, static_cast<int>(kMaxReply - reply.size()), static_cast<DWORD>(left.count()));
        if (n <= 0) return false;
        reply.append(buffer, static_cast<size_t>(n));
    }
    reply.resize(end);
    return true;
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
    EFTPToServerErrorCodes rc = ConnectToFTPServer();
    if (rc == FTP_SUCCESS) rc = DoLogin();
    if (rc == FTP_SUCCESS) rc = StartSendFile(remoteName);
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
    // The replies of the dialogue are read but not examined, except the
    // passive-mode reply that names the data port.
    if (!ReadReply(reply)) return FTP_LOGIN_FAILED;
    if (!SendLine("USER " + user + "\r\n") || !ReadReply(reply)) return FTP_LOGIN_FAILED;
    if (!SendLine("PASS " + password + "\r\n") || !ReadReply(reply)) return FTP_LOGIN_FAILED;
    if (!SendLine("TYPE I\r\n") || !ReadReply(reply)) return FTP_LOGIN_FAILED;
    if (!SendLine("PASV\r\n") || !ReadReply(reply)) return FTP_LOGIN_FAILED;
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
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        char* end = nullptr;
        unsigned long v = std::strtoul(p, &end, 10);
        if (v > 255) return false;
        values[i] = static_cast<unsigned>(v);
        p = end;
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
    std::string reply;
    if (!ReadReply(reply)) return FTP_TRANSFER_FAILED;
    return FTP_SUCCESS;
}

EFTPToServerErrorCodes CFTPToServer::ContinueSendFileToServer(unsigned* sent, unsigned* total) {
    EFTPToServerErrorCodes rc = ContinueSendFile();
    if (sent) *sent = m_sent;
    if (total) *total = m_total;
    bool complete = m_sent >= m_total;
    if (complete && rc == FTP_SUCCESS) DisconnectFromFTPServer();
    if (complete || rc != FTP_SUCCESS) CloseSockets();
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
    if (!ReadReply(reply)) return FTP_TRANSFER_FAILED;
    return VerifyDataTransfer(reply.c_str()) ? FTP_SUCCESS : FTP_TRANSFER_FAILED;
}

bool CFTPToServer::VerifyDataTransfer(const char* reply) {
    if (!reply) return false;
    return std::strstr(reply, "successfully transferred") || std::strstr(reply, "226 File receive OK") ||
           std::strstr(reply, "226 Transfer complete");
}

void CFTPToServer::DisconnectFromFTPServer() { SendLine("QUIT\r\n"); }
