// One exchange with the service's servers (CCMP) or the community servers (CAP).
#pragma once

#include "CBaseReport.h"
#include "CZuvoString.h"

// State of a protocol exchange (stored in 8 bits); shown through StateStrings.
enum EReportState : uint8_t {
    REPORT_STATE_CONNECTING = 0,
    REPORT_STATE_CONNECTED = 1,
    REPORT_STATE_SENDING = 2,
    REPORT_STATE_RECEIVING = 3,
    REPORT_STATE_CANCELED = 4,
    REPORT_STATE_FINISHED = 5,
};

class COMMON_API CProtocolReport : public CBaseReport {
public:
    // Display names of the states, indexed by EReportState.
    static const WCHAR* const StateStrings[6];

    // type is REPORT_TYPE_CCMP or REPORT_TYPE_CAP; the state is fixed here.
    CProtocolReport(EReportType type, EReportState state, unsigned id);
    CProtocolReport(const CProtocolReport& other);
    ~CProtocolReport() override;

    void SetID(DWORD id) { m_id = id; }
    DWORD GetID() const { return m_id; }
    void SetDataSize(DWORD size) { m_dataSize = size; }
    DWORD GetDataSize() const { return m_dataSize; }
    void SetExpectedLen(DWORD length) { m_expectedLen = length; }
    DWORD GetExpectedLen() const { return m_expectedLen; }
    void SetResult(WORD result) { m_result = result; }
    WORD GetResult() const { return m_result; }
    // A null text stores an empty one.
    void SetReceivedCookie(const WCHAR* cookie) { m_receivedCookie = cookie; }
    CZuvoString GetReceivedSetCookie() const { return m_receivedCookie; }
    EReportState GetState() const { return m_state; }

private:
    DWORD m_id;
    DWORD m_dataSize = 0;
    DWORD m_expectedLen = 0;
    WORD m_result = 0;
    CZuvoString m_receivedCookie;
    EReportState m_state;
};
