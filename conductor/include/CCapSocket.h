// The community transport: one community (CAP) transaction at a time
// between the desktop application and the service's application server.
// A request packet of the Cap library goes behind the 42-byte header as the
// single binary argument of the RPC call "sendClientRequest"; the binary
// reply's header is checked, its payload decoded into the Cap response
// class of its type, and the transaction ends with a status. SendCapMsg
// performs the whole exchange on the calling thread (the community
// manager's TCP thread); CancelCall and HandleTransactionTimeout may come
// from any other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "CCapHeader.h"
#include "CIPAddr.h"
#include "CProtocolReport.h"
#include "CZuvoHessian.h"
#include "ConductorApi.h"
#include "platform/WinTypes.h"

class CCapReq;
class CCapServerRes;
class CTLVData;

namespace NStatusDefs {
// How a community transaction ended.
enum ECStatus : int32_t {
    CAP_STATUS_OK = 0,             // a response was built and verified
    CAP_STATUS_FAILED = 1,         // the call failed, was cancelled or returned no binary
    CAP_STATUS_TIMEOUT = 3,        // HandleTransactionTimeout ended it
    CAP_STATUS_BAD_DATA = 4,       // payload length, type, decoding or verification wrong
    CAP_STATUS_DISCONNECTED = 42,  // a disconnect notice came while waiting for the reply
    CAP_STATUS_BAD_HEADER = 50,    // shorter than the header, or mark, session or type wrong
};
}  // namespace NStatusDefs

class CONDUCTOR_API CCapSocket : public CZuvoHessian {
public:
    enum ECAPSocketConState : int32_t { CAP_CON_WAIT_FOR_HTTP = 0, CAP_CON_DISCONNECTED = 1 };
    enum EParseCapReceivedPacket : int32_t { CAP_PACKET_OK = 0, CAP_PACKET_BAD_HEADER = 1, CAP_PACKET_BAD_LENGTH = 2 };

    // The URL path of the call on the application server.
    static const char* const CAP_PATH;
    // The call's method name.
    static const char* const CAP_METHOD;
    // Names of the connection states, for trace records.
    static const char* const m_ConStateStr[2];

    CCapSocket();
    ~CCapSocket();
    CCapSocket(const CCapSocket&) = delete;
    CCapSocket& operator=(const CCapSocket&) = delete;

    // One whole transaction. True when a reply came back from the call and
    // went through the reply handling (whatever status that gave); false
    // when the call failed. The request stays the caller's.
    virtual bool SendCapMsg(CCapReq* req);
    // A technician-window protocol report of the transaction in progress.
    virtual void SendReport(EReportState state, unsigned dataSize, unsigned expectedLen, unsigned short result,
                            const WCHAR* cookie) = 0;
    // The end of every transaction; takes over the response (null unless
    // the status is 0).
    virtual void OnCAPMsgReceived(NStatusDefs::ECStatus status, CCapServerRes* response, unsigned type) = 0;
    // A disconnect notice for the manager's disconnect queue.
    virtual void OnDisconnect(bool fromCap, unsigned reason);

    // Aborts the call in progress, from any thread; the blocked SendCapMsg
    // then ends the transaction with status 1.
    void CancelCall();
    // A disconnect notice: ends a transaction waiting for its reply with 42.
    void OnDisconnect_FromCAPContext(bool fromCap);
    // Handles the bytes of one reply.
    void OnReceivedData_FromCAPContext(CTLVData* data);
    // Ends a transaction in progress with status 3.
    void HandleTransactionTimeout();
    // A copy of the Set-Cookie text of the last call that returned a result.
    void GetCookie(WCHAR (&out)[128]) const;

protected:
    // The single place a transaction ends: once per started transaction.
    void EndCAPTransaction(NStatusDefs::ECStatus status);
    bool IsCAPInProgress() const;

    // The message type of the request being sent (reports carry it).
    std::atomic<uint16_t> m_sentType{0};

private:
    static CIPAddr GetCapServerAddr();
    void PrepareCAPHeader(unsigned char* buffer, uint16_t type, uint8_t headerByte) const;
    // Parses under the transaction lock; the response of a well-formed reply
    // goes to *response (null when it does not decode).
    EParseCapReceivedPacket ParseReceivedPacket(const unsigned char* data, unsigned length);
    bool VerifyCAPHeader() const;
    CCapServerRes* HandleCAPSucceeded(unsigned type, const unsigned char* payload, unsigned length);
    static bool SafeDeSerialize(CCapServerRes* response, const unsigned char* payload, unsigned length, int countWidth);
    void SetConnectionState(ECAPSocketConState state);

    // Guards the transaction's state below against an end from another
    // thread (a time-out) while the TCP thread reads the reply.
    mutable std::mutex m_txLock;
    WCHAR m_cookie[128] = {};
    bool m_inProgress = false;
    uint32_t m_packetLength = 0;
    unsigned char* m_packet = nullptr;
    CCapServerRes* m_response = nullptr;
    uint32_t m_transType = 0;
    CCapHeader m_receivedHeader{};
    unsigned char* m_payload = nullptr;
    uint32_t m_payloadLength = 0;
    ECAPSocketConState m_conState = CAP_CON_DISCONNECTED;
    uint16_t m_serverPort = 0;
};
