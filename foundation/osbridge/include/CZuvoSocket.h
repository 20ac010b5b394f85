// IZuvoSocket over the platform's Winsock.
#pragma once

#include <atomic>

#include "IZuvoSocket.h"

class OSBRIDGE_API CZuvoSocket : public IZuvoSocket {
public:
    CZuvoSocket();
    // A copy shares the socket value (and so the socket itself).
    CZuvoSocket(const CZuvoSocket& other);
    CZuvoSocket& operator=(const CZuvoSocket& other);
    ~CZuvoSocket() override;

    void InitializeSocket(ESocketType type) override;
    bool IsSocketValid() override;
    int Send(const char* data, int length) override;
    int SendTo(const char* data, int length, DWORD address, WORD port) override;
    void Close() override;
    int Read(char* buffer, int size, DWORD waitMs) override;
    bool Connect(DWORD address, WORD port) override;
    ESocketErrorCodes WaitForData(DWORD waitMs) override;
    ESocketErrorCodes GetLastError() override;
    bool PrepareForListen(WORD port) override;
    bool Listen() override;
    bool GetDns(const char* host, DWORD& address) override;

private:
    // The socket (a Winsock SOCKET value), INVALID_SOCKET when closed. Atomic
    // because Close may come from another thread to end a blocked call.
    std::atomic<UINT_PTR> m_socket;
};
