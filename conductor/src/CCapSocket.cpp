#include "CCapSocket.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CCapConRes.h"
#include "CCapConfMsgNotifRes.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapRegUsrRes.h"
#include "CCapReq.h"
#include "CCapRetrConfRes.h"
#include "CCapServerRes.h"
#include "CCapSetUsrProfRes.h"
#include "CCapUpdateRes.h"
#include "CCapUserMessageRes.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataRes.h"
#include "CCommonDBman.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "CapFormat.h"
#include "ConductorTrace.h"
#include "hessian_proxy.h"
#include "hessian_wrappers.h"

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_CAP_SOCKET;

enum ECapSocketTrace : unsigned {
    MSG_SEND = 1,
    MSG_CALL_FAILED = 2,
    MSG_NOT_BINARY = 3,
    MSG_BAD_LENGTH = 4,
    MSG_DECODE_FAILED = 5,
    MSG_END = 6,
    MSG_DISCONNECT = 7,
    MSG_CANCEL = 8,
    MSG_STATE = 9,
    MSG_NO_MEMORY = 10,
};

// The placeholder host the RPC front starts with; every transaction
// connects to the application server's address first.
constexpr const char* kPlaceholderHost = "127.0.0.1";

// Makes the response class of a reply type; null for a type without one.
CCapServerRes* MakeResponse(unsigned type) {
    switch (type) {
    case 8006: return new (std::nothrow) CCapUsersDataRes();
    case 8007: return new (std::nothrow) CCapGetAPOwnerDataRes();
    case 8015: return new (std::nothrow) CCapRetrConfRes();
    case 8017: return new (std::nothrow) CCapUserMessageRes();
    case 8018: return new (std::nothrow) CCapUpdateRes();
    case 8020: return new (std::nothrow) CCapConfMsgNotifRes();
    case 8021: return new (std::nothrow) CCapRegUsrRes();
    case 8022: return new (std::nothrow) CCapConRes();
    case 8023: return new (std::nothrow) CCapSetUsrProfRes();
    case 8025: return new (std::nothrow) CCapUsersDataLocationRes();
    default: return nullptr;
    }
}

// The element count of the users-with-location reply is four bytes wide.
constexpr unsigned kWideCountType = 8025;

}  // namespace

const char* const CCapSocket::CAP_PATH = "/remoting/HessianService";
const char* const CCapSocket::CAP_METHOD = "sendClientRequest";
const char* const CCapSocket::m_ConStateStr[2] = {"Wait for http", "Disconnected"};

CCapSocket::CCapSocket()
    : CZuvoHessian(kPlaceholderHost, CAP_PATH),
      m_serverPort(static_cast<uint16_t>(CConductorDatabase::GetInstance().GetAppSrvPort())) {}

CCapSocket::~CCapSocket() {
    delete[] m_packet;
    delete[] m_payload;
    delete m_response;
}

CIPAddr CCapSocket::GetCapServerAddr() { return CConductorDatabase::GetInstance().GetAppSrvIPAddr(); }

void CCapSocket::PrepareCAPHeader(unsigned char* buffer, uint16_t type, uint8_t headerByte) const {
    CCapHeader header{};
    header.m_mark = NCap::PACKET_MARK;
    header.m_clientId = CConductorDatabase::GetInstance().GetClientId();
    header.m_userId = CUserPrefs::GetInstance().GetUserID();
    header.m_headerByte = headerByte;
    header.m_field2 = CCapHeader::FIELD_2;
    header.m_field3 = CCapHeader::FIELD_3;
    header.m_sessionId = CConductorDatabase::GetInstance().GetSessionId();
    header.m_field5 = CCapHeader::FIELD_5;
    header.m_field6 = CCapHeader::FIELD_6;
    header.m_field7 = CCapHeader::FIELD_7;
    header.m_msgType = type;
    header.m_payloadLength = m_packetLength - NCap::HEADER_SIZE;
    std::memcpy(buffer, &header, sizeof header);
}

void CCapSocket::SetConnectionState(ECAPSocketConState state) {
    m_conState = state;
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_STATE, "%s|", m_ConStateStr[state == CAP_CON_WAIT_FOR_HTTP ? 0 : 1]);
}

bool CCapSocket::IsCAPInProgress() const {
    std::lock_guard<std::mutex> hold(m_txLock);
    return m_inProgress;
}

void CCapSocket::GetCookie(WCHAR (&out)[128]) const {
    std::lock_guard<std::mutex> hold(m_txLock);
    std::memcpy(out, m_cookie, sizeof out);
}

bool CCapSocket::SendCapMsg(CCapReq* req) {
    if (!req) return false;
    const unsigned length = req->GetCAPPacketLength();
    std::string bytes;
    {
        std::lock_guard<std::mutex> hold(m_txLock);
        SetConnectionState(CAP_CON_WAIT_FOR_HTTP);
        m_response = nullptr;
        m_transType = req->m_msgType;
        m_sentType = req->m_msgType;
        m_packetLength = length;
        m_inProgress = true;
        delete[] m_packet;
        m_packet = new (std::nothrow) unsigned char[length];
        if (m_packet) {
            PrepareCAPHeader(m_packet, req->m_msgType, req->m_headerByte);
            req->PrepareCAPPacket(m_packet + NCap::HEADER_SIZE);
            bytes.assign(reinterpret_cast<const char*>(m_packet), length);
        }
    }
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_SEND, "%u|%u|", static_cast<unsigned>(req->m_msgType), length);
    if (bytes.empty()) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_NO_MEMORY, "%u|", length);
        EndCAPTransaction(NStatusDefs::CAP_STATUS_FAILED);
        return false;
    }

    const ULONG address = static_cast<ULONG>(GetCapServerAddr());
    char host[40];
    std::snprintf(host, sizeof host, "%d.%d.%d.%d", static_cast<int>(address & 0xFF),
                  static_cast<int>((address >> 8) & 0xFF), static_cast<int>((address >> 16) & 0xFF),
                  static_cast<int>((address >> 24) & 0xFF));
    CreateConnection(host, CAP_PATH);

    WCHAR cookie[128];
    GetCookie(cookie);
    SendReport(REPORT_STATE_CONNECTING, address, m_serverPort, 0, cookie);

    hessian::wrappers::Object* result = nullptr;
    bool called = false;
    {
        hessian::wrappers::Binary argument(std::move(bytes));
        hessian::wrappers::List list(hessian::wrappers::List::list_type{&argument});
        try {
            called = CallMethod(CAP_METHOD, &result, &list);
        } catch (...) {
            called = false;
        }
    }
    // A fault or any other value is no reply of the community server: the
    // bytes of something that is not a binary are never read as a packet.
    const auto* binary = called ? dynamic_cast<const hessian::wrappers::Binary*>(result) : nullptr;
    if (!binary) {
        CAP_TRACE(LOG_LEVEL_ERROR, called ? MSG_NOT_BINARY : MSG_CALL_FAILED, "%u|", static_cast<unsigned>(m_sentType));
        FreeObject(result);
        EndCAPTransaction(NStatusDefs::CAP_STATUS_FAILED);
        return false;
    }
    const std::string reply = binary->value();
    FreeObject(result);
    if (hessian::hessian_proxy* proxy = GetHessianProxy()) {
        std::lock_guard<std::mutex> hold(m_txLock);
        std::memcpy(m_cookie, proxy->cookie(), sizeof m_cookie);
        m_cookie[127] = 0;
    }
    std::unique_ptr<CTLVData> data(new (std::nothrow) CTLVData(static_cast<unsigned>(reply.size())));
    if (!data || (!reply.empty() && !data->GetData())) {
        EndCAPTransaction(NStatusDefs::CAP_STATUS_FAILED);
        return false;
    }
    if (!reply.empty()) std::memcpy(data->GetData(), reply.data(), reply.size());
    OnReceivedData_FromCAPContext(data.get());
    return true;
}

CCapSocket::EParseCapReceivedPacket CCapSocket::ParseReceivedPacket(const unsigned char* data, unsigned length) {
    if (!data || length < NCap::HEADER_SIZE) return CAP_PACKET_BAD_HEADER;
    std::memcpy(&m_receivedHeader, data, NCap::HEADER_SIZE);
    if (!VerifyCAPHeader()) return CAP_PACKET_BAD_HEADER;
    // The length the server wrote is compared with the bytes present before
    // anything is allocated for it.
    const uint32_t announced = m_receivedHeader.m_payloadLength;
    if (announced != length - NCap::HEADER_SIZE) return CAP_PACKET_BAD_LENGTH;
    delete[] m_payload;
    m_payload = new (std::nothrow) unsigned char[announced ? announced : 1];
    if (!m_payload) return CAP_PACKET_BAD_LENGTH;
    if (announced) std::memcpy(m_payload, data + NCap::HEADER_SIZE, announced);
    m_payloadLength = announced;
    return CAP_PACKET_OK;
}

bool CCapSocket::VerifyCAPHeader() const {
    return m_receivedHeader.m_mark == NCap::PACKET_MARK &&
           m_receivedHeader.m_sessionId == CConductorDatabase::GetInstance().GetSessionId() &&
           m_receivedHeader.m_msgType == m_sentType;
}

bool CCapSocket::SafeDeSerialize(CCapServerRes* response, const unsigned char* payload, unsigned length,
                                 int countWidth) {
    try {
        return response->DeSerialize(payload, length, countWidth);
    } catch (...) {
        return false;
    }
}

CCapServerRes* CCapSocket::HandleCAPSucceeded(unsigned type, const unsigned char* payload, unsigned length) {
    CCapServerRes* response = MakeResponse(type);
    if (!response) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_DECODE_FAILED, "%u|0|", type);
        return nullptr;
    }
    response->SetMsgId(type);
    const int width = type == kWideCountType ? 32 : 8;
    bool good = SafeDeSerialize(response, payload, length, width);
    if (good) {
        try {
            good = response->VerifyData();
        } catch (...) {
            good = false;
        }
    }
    if (!good) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_DECODE_FAILED, "%u|1|", type);
        delete response;
        return nullptr;
    }
    return response;
}

void CCapSocket::OnReceivedData_FromCAPContext(CTLVData* data) {
    NStatusDefs::ECStatus status;
    {
        std::lock_guard<std::mutex> hold(m_txLock);
        // A transaction already ended (by a time-out) takes no reply.
        if (!m_inProgress) return;
        const unsigned char* bytes = data ? data->GetData() : nullptr;
        const unsigned length = data ? data->GetSize() : 0;
        switch (ParseReceivedPacket(bytes, length)) {
        case CAP_PACKET_OK: {
            WCHAR cookie[128];
            std::memcpy(cookie, m_cookie, sizeof cookie);
            const uint32_t payloadLength = m_payloadLength;
            // The report goes out without the lock: its receiver may be slow.
            m_txLock.unlock();
            SendReport(REPORT_STATE_RECEIVING, payloadLength, payloadLength + NCap::HEADER_SIZE, 0, cookie);
            m_txLock.lock();
            if (!m_inProgress || !m_payload) return;
            m_response = HandleCAPSucceeded(m_sentType, m_payload, m_payloadLength);
            status = m_response ? NStatusDefs::CAP_STATUS_OK : NStatusDefs::CAP_STATUS_BAD_DATA;
            break;
        }
        case CAP_PACKET_BAD_LENGTH:
            CAP_TRACE(LOG_LEVEL_WARNING, MSG_BAD_LENGTH, "%u|%u|", m_receivedHeader.m_payloadLength, length);
            status = NStatusDefs::CAP_STATUS_BAD_DATA;
            break;
        default: status = NStatusDefs::CAP_STATUS_BAD_HEADER; break;
        }
    }
    EndCAPTransaction(status);
}

void CCapSocket::EndCAPTransaction(NStatusDefs::ECStatus status) {
    CCapServerRes* response = nullptr;
    unsigned type = 0;
    WCHAR cookie[128];
    {
        std::lock_guard<std::mutex> hold(m_txLock);
        if (!m_inProgress) return;  // ended once already
        m_inProgress = false;
        type = m_transType;
        response = m_response;
        m_response = nullptr;
        if (status != NStatusDefs::CAP_STATUS_OK) {
            delete response;
            response = nullptr;
        }
        delete[] m_payload;
        m_payload = nullptr;
        m_payloadLength = 0;
        delete[] m_packet;
        m_packet = nullptr;
        m_transType = 0;
        std::memcpy(cookie, m_cookie, sizeof cookie);
        SetConnectionState(CAP_CON_DISCONNECTED);
    }
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_END, "%u|%d|", type, static_cast<int>(status));
    SendReport(REPORT_STATE_FINISHED, 0, 0, static_cast<unsigned short>(status), cookie);
    OnCAPMsgReceived(status, response, type);
}

void CCapSocket::CancelCall() {
    CAP_TRACE(LOG_LEVEL_WARNING, MSG_CANCEL, "%u|", static_cast<unsigned>(m_sentType));
    CancelCurrentCall();
}

void CCapSocket::OnDisconnect(bool, unsigned) {}

void CCapSocket::OnDisconnect_FromCAPContext(bool) {
    bool waiting;
    {
        std::lock_guard<std::mutex> hold(m_txLock);
        waiting = m_inProgress && m_conState == CAP_CON_WAIT_FOR_HTTP;
    }
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_DISCONNECT, "%d|", waiting ? 1 : 0);
    if (waiting) EndCAPTransaction(NStatusDefs::CAP_STATUS_DISCONNECTED);
}

void CCapSocket::HandleTransactionTimeout() { EndCAPTransaction(NStatusDefs::CAP_STATUS_TIMEOUT); }
