// One IPv4 socket: TCP or UDP, blocking, with a bounded wait for incoming
// data, a single-connection listen and a host-name lookup.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

// 0 is a stream (TCP) socket; any other value a datagram (UDP) socket.
enum ESocketType : int32_t {
    SOCKET_TYPE_TCP = 0,
    SOCKET_TYPE_UDP = 1,
};

// What GetLastError makes of the platform's last socket error.
enum ESocketErrorCodes : int32_t {
    SOCKET_ERR_SUCCESS = 0,       // success, data ready
    SOCKET_ERR_GENERAL = 1,       // any other error; no socket
    SOCKET_ERR_CONN_RESET = 2,    // connection reset by the peer
    SOCKET_ERR_NOT_SOCKET = 3,    // the handle is no socket
    SOCKET_ERR_CONN_REFUSED = 4,  // nothing listens at the address
    SOCKET_ERR_TIMEOUT = 5,       // time-out, or nothing arrived within the wait
};

class OSBRIDGE_API IZuvoSocket : public IBaseInt {
public:
    ~IZuvoSocket() override;
    // Closes an open socket, then opens a new one of the type.
    virtual void InitializeSocket(ESocketType type) = 0;
    virtual bool IsSocketValid() = 0;
    // Bytes sent, or -1 on error or without a socket.
    virtual int Send(const char* data, int length) = 0;
    // One datagram to an IPv4 address given in host byte order.
    virtual int SendTo(const char* data, int length, DWORD address, WORD port) = 0;
    virtual void Close() = 0;
    // With waitMs above 0, waits that long for data first (-1 when none
    // came); then receives up to size bytes: their number, 0 when the peer
    // closed, -1 on error or without a socket.
    virtual int Read(char* buffer, int size, DWORD waitMs) = 0;
    // Connects to an IPv4 address given in network byte order.
    virtual bool Connect(DWORD address, WORD port) = 0;
    // SOCKET_ERR_SUCCESS when data is readable within waitMs,
    // SOCKET_ERR_TIMEOUT when not, SOCKET_ERR_GENERAL on error or without a socket.
    virtual ESocketErrorCodes WaitForData(DWORD waitMs) = 0;
    // The calling thread's last socket error as an ESocketErrorCodes value.
    virtual ESocketErrorCodes GetLastError() = 0;
    // Binds to every local address on the port.
    virtual bool PrepareForListen(WORD port) = 0;
    // Waits for one connection and keeps it in place of the listening socket.
    // True when one was accepted, and also when there is no socket at all.
    virtual bool Listen() = 0;
    // The first IPv4 (type A) address of the host name, in network byte order.
    virtual bool GetDns(const char* host, DWORD& address) = 0;
};
