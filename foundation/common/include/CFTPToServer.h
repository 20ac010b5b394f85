// The passive-mode FTP client of the dump uploads: one control connection,
// one data connection, a binary upload in throttled chunks.
//
// The server's address comes from the caller; its port, and the account,
// are settings: the outside-hosts table's "FTP" entry (port 21 by default)
// and the machine-hive values "FTP User" and "FTP Password" under the
// application key (the diagnostics account by default). The account never
// reaches a log. The data connection goes to the control connection's
// address; a passive-mode reply gives only its port.
//
// Nothing waits without end: the connection, each reply and each chunk's send
// may take the wait time (15 s unless the caller gives another), the whole
// upload the dialogue's waits plus the throttled schedule with one second of
// slack per chunk, and the global exit trigger ends any wait at once. The
// dialogue follows the reply codes: the password goes only after a 331, and
// the upload counts as arrived only on a 226 or 250 final reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CommonApi.h"
#include "platform/WinTypes.h"

class IZuvoSocket;

enum EFTPToServerErrorCodes : int32_t {
    FTP_SUCCESS = 0,             // success, or: go on
    FTP_CONNECT_FAILED = 1,      // the control connection could not be made
    FTP_LOGIN_FAILED = 2,        // the login dialogue or the passive-mode setup failed
    FTP_TRANSFER_FAILED = 3,     // the transfer failed or was abandoned
    FTP_SOCKET_NOT_CREATED = 4,  // a socket could not be made
};

class COMMON_API CFTPToServer {
public:
    // How long the connection, each reply and each chunk's send may take.
    static constexpr unsigned kDefaultWaitMs = 15000;

    // serverAddress as the socket layer takes it (the first octet in the
    // lowest byte); delayMs is the pause after each chunk.
    CFTPToServer(unsigned serverAddress, unsigned delayMs, unsigned waitMs = kDefaultWaitMs);
    ~CFTPToServer();

    // Logs in, enters passive mode and starts storing data (kept by the
    // caller until the upload ends) under remoteName.
    EFTPToServerErrorCodes StartSendFileToServer(const WCHAR* remoteName, const unsigned char* data, unsigned length);
    // Sends the next chunk and reports progress; FTP_SUCCESS with *sent below
    // *total means "call again". The last call checks the server's reply.
    EFTPToServerErrorCodes ContinueSendFileToServer(unsigned* sent, unsigned* total);

    // The passive-mode reply's port; false without " (h1,h2,h3,h4,p1,p2)"
    // (blanks allowed after "(" and after each comma, each value 0-255).
    static bool AnalyzePassiveModeResponse(const char* reply, unsigned* dataAddress, unsigned short* dataPort);
    // Whether the reply after an upload says it arrived: the code of the last
    // complete reply in the text is 226 or 250.
    static bool VerifyDataTransfer(const char* reply);
    // The code of the complete reply at the start of text (its final line,
    // after the lines of a multi-line reply), with *end just past it; 0 when
    // text holds no complete reply yet.
    static unsigned ReplyCode(const char* text, size_t length, size_t* end = nullptr);

private:
    CFTPToServer(const CFTPToServer&);
    CFTPToServer& operator=(const CFTPToServer&);

    EFTPToServerErrorCodes ConnectToFTPServer();
    EFTPToServerErrorCodes DoLogin();
    EFTPToServerErrorCodes StartSendFile(const WCHAR* remoteName);
    EFTPToServerErrorCodes ContinueSendFile();
    void DisconnectFromFTPServer();
    bool SendLine(const std::string& line);
    // The next reply's code (0 when none came in time), its text in reply.
    unsigned ReadReply(std::string& reply);
    void CloseSockets();
    // The time left for one wait: the wait time, cut to the upload's deadline.
    DWORD WaitLeft() const;

    unsigned m_serverAddress;
    unsigned short m_serverPort = 21;
    unsigned m_dataAddress = 0;
    unsigned short m_dataPort = 0;
    unsigned m_delay;
    unsigned m_wait;
    uint64_t m_deadline = 0;  // of the whole upload, monotonic ms
    IZuvoSocket* m_control = nullptr;
    IZuvoSocket* m_data = nullptr;
    unsigned m_sent = 0;
    unsigned m_total = 0;
    const unsigned char* m_buffer = nullptr;
    std::string m_pending;  // bytes read past the last reply
};
