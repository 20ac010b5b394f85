#include "CZuvoSocket.h"

#include <climits>

#include "platform/Winsock.h"
#include "platform/WinsockDns.h"

IZuvoSocket::~IZuvoSocket() = default;

namespace {

// Platform errors that callers tell apart; every other one is a general error.
struct WsaToSocketError {
    int wsa;
    ESocketErrorCodes code;
};
constexpr WsaToSocketError kWsaToSocketError[] = {
    {0, SOCKET_ERR_SUCCESS},
    {WSAECONNRESET, SOCKET_ERR_CONN_RESET},
    {WSAENOTSOCK, SOCKET_ERR_NOT_SOCKET},
    {WSAECONNREFUSED, SOCKET_ERR_CONN_REFUSED},
    {WSAETIMEDOUT, SOCKET_ERR_TIMEOUT},
};

INT PollWait(DWORD waitMs) { return waitMs > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<INT>(waitMs); }

}  // namespace

CZuvoSocket::CZuvoSocket() : m_socket(INVALID_SOCKET) {}

CZuvoSocket::CZuvoSocket(const CZuvoSocket& other) : IZuvoSocket(other), m_socket(other.m_socket.load()) {}

CZuvoSocket& CZuvoSocket::operator=(const CZuvoSocket& other) {
    m_socket = other.m_socket.load();
    return *this;
}

CZuvoSocket::~CZuvoSocket() { Close(); }

void CZuvoSocket::InitializeSocket(ESocketType type) {
    Close();
    bool stream = type == SOCKET_TYPE_TCP;
    m_socket = WSASocketW(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, stream ? IPPROTO_TCP : IPPROTO_UDP, nullptr, 0,
                          0);
}

bool CZuvoSocket::IsSocketValid() { return m_socket != INVALID_SOCKET; }

int CZuvoSocket::Send(const char* data, int length) {
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET) return -1;
    int sent = send(s, data, length, 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

int CZuvoSocket::SendTo(const char* data, int length, DWORD address, WORD port) {
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    int sent = sendto(s, data, length, 0, reinterpret_cast<const sockaddr*>(&to), static_cast<int>(sizeof to));
    return sent == SOCKET_ERROR ? -1 : sent;
}

void CZuvoSocket::Close() {
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) closesocket(s);
}

int CZuvoSocket::Read(char* buffer, int size, DWORD waitMs) {
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET) return -1;
    if (waitMs > 0 && WaitForData(waitMs) != SOCKET_ERR_SUCCESS) return -1;
    int got = recv(s, buffer, size, 0);
    return got == SOCKET_ERROR ? -1 : got;
}

bool CZuvoSocket::Connect(DWORD address, WORD port) {
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    return connect(s, reinterpret_cast<const sockaddr*>(&to), static_cast<int>(sizeof to)) != SOCKET_ERROR;
}

ESocketErrorCodes CZuvoSocket::WaitForData(DWORD waitMs) {
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET) return SOCKET_ERR_GENERAL;
    WSAPOLLFD p{s, POLLIN, 0};
    int r = WSAPoll(&p, 1, PollWait(waitMs));
    if (r == SOCKET_ERROR) return SOCKET_ERR_GENERAL;
    if (r == 0) {
        // Nothing arrived: the caller's next GetLastError reports the time-out.
        WSASetLastError(WSAETIMEDOUT);
        return SOCKET_ERR_TIMEOUT;
    }
    if (p.revents & POLLNVAL) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERR_GENERAL;
    }
    // A closed or reset connection counts as readable: the read that follows
    // reports it.
    return SOCKET_ERR_SUCCESS;
}

ESocketErrorCodes CZuvoSocket::GetLastError() {
    int wsa = WSAGetLastError();
    for (const auto& e : kWsaToSocketError)
        if (e.wsa == wsa) return e.code;
    return SOCKET_ERR_GENERAL;
}

bool CZuvoSocket::PrepareForListen(WORD port) {
    SOCKET s = m_socket;
    if (s == INVALID_SOCKET) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return bind(s, reinterpret_cast<const sockaddr*>(&local), static_cast<int>(sizeof local)) != SOCKET_ERROR;
}

bool CZuvoSocket::Listen() {
    SOCKET listening = m_socket;
    if (listening == INVALID_SOCKET) return true;
    if (listen(listening, 1) == SOCKET_ERROR) return false;
    SOCKET accepted = accept(listening, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) return false;
    // Only the one connection is served: the listening socket goes.
    SOCKET expected = listening;
    if (!m_socket.compare_exchange_strong(expected, accepted)) {
        // Closed by another thread meanwhile: the connection goes too.
        closesocket(accepted);
        return false;
    }
    closesocket(listening);
    return true;
}

bool CZuvoSocket::GetDns(const char* host, DWORD& address) {
    if (!host) return false;
    try {
        DNS_RECORDA* answers = nullptr;
        if (DnsQuery_A(host, DNS_TYPE_A, DNS_QUERY_STANDARD, nullptr, &answers, nullptr) != 0) return false;
        bool found = false;
        // The first address record wins; alias records before it are skipped.
        for (DNS_RECORDA* r = answers; r && !found; r = r->pNext) {
            if (r->wType == DNS_TYPE_A) {
                address = r->Data.A.IpAddress;
                found = true;
            }
        }
        DnsRecordListFree(answers, DnsFreeRecordList);
        return found;
    } catch (...) {
        return false;
    }
}
