// Winsock over the host's BSD sockets. The structures, constants and byte-
// order helpers are the host's (sockaddr_in, AF_INET, htons, inet_addr, ...
// mean the same on both systems); what differs is declared here: the SOCKET
// handle type, the WSA error codes reported through WSAGetLastError, and the
// calls that report them.
//
// The calls that share a name with a host call (connect, send, recv, ...) are
// overloads taking a SOCKET first: pass a SOCKET, not an int, or the host's
// call (which reports through errno) is chosen instead. A socket is created
// with WSASocketW and closed with closesocket; closing it from another thread
// ends a call blocked on it, as on Windows.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "platform/WinError.h"
#include "platform/WinTypes.h"

using SOCKET = UINT_PTR;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<UINT_PTR>(0)))
#define SOCKET_ERROR (-1)

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// WSA error codes, as WSAGetLastError reports them.
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSASYSCALLFAILURE 10107
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

// One socket of a WSAPoll call. The event bits are the host's POLL* values.
struct WSAPOLLFD {
    SOCKET fd;
    SHORT events;
    SHORT revents;
};

// The library needs no set-up here; start-up and clean-up are counted so
// that the calls report what the product expects. Versions below 1.0 are
// refused with WSAVERNOTSUPPORTED; the version granted is at most 2.2.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();

// The calling thread's last error (the same slot as GetLastError).
int WSAGetLastError();
void WSASetLastError(int error);
// The WSA code for a host errno value (an unknown value gives WSASYSCALLFAILURE).
int ZuvoWsaErrorFromErrno(int err);

// protocolInfo must be null; group and flags are ignored.
SOCKET WSASocketW(int af, int type, int protocol, void* protocolInfo, unsigned group, DWORD flags);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int connect(SOCKET s, const sockaddr* name, int nameLength);
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
int send(SOCKET s, const char* buffer, int length, int flags);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
int recv(SOCKET s, char* buffer, int length, int flags);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
// Waits up to timeout ms (negative: without limit) until one of the sockets
// is ready; the number of ready sockets, 0 on time-out, SOCKET_ERROR on error.
int WSAPoll(WSAPOLLFD* fds, ULONG count, INT timeout);
