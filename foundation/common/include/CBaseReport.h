// Base of the technician window's report records: when the record was made
// (as text and as milliseconds since boot) and which kind it is. Receivers
// delete reports through this base, hence the virtual destructor.
#pragma once

#include <cstdint>
#include <string>

#include "CommonApi.h"
#include "platform/WinTypes.h"

// Kind of a report record (stored in 8 bits).
enum EReportType : uint8_t {
    REPORT_TYPE_CCMP = 0,          // a CCMP protocol exchange
    REPORT_TYPE_CAP = 1,           // a community (CAP) protocol exchange
    REPORT_TYPE_AP_LIST = 2,       // the access-point list
    REPORT_TYPE_SERVER_RES = 3,    // a server response
    REPORT_TYPE_DRV_RES = 4,       // a driver operation
    REPORT_TYPE_GENERAL = 5,       // the general status page
    REPORT_TYPE_HTTP = 6,          // a web request
    REPORT_TYPE_DOWNLOAD = 7,      // a download
    REPORT_TYPE_AUTO_CONNECT = 8,  // the auto-connect list
};

class COMMON_API CBaseReport {
public:
    // Takes the current time text and boot time.
    explicit CBaseReport(EReportType type);
    CBaseReport(const CBaseReport& other);
    virtual ~CBaseReport();
    CBaseReport& operator=(const CBaseReport&) = delete;

    EReportType GetMsgType() const { return m_type; }
    std::u16string GetTime() const { return m_time; }
    void SetTime(const std::u16string& time) { m_time = time; }
    DWORD GetBootTime() const { return m_bootTime; }
    void SetBootTime(DWORD bootTime) { m_bootTime = bootTime; }

protected:
    // Copies source up to its terminator, at most capacity - 1 characters, and
    // always terminates destination (when capacity is not 0).
    static void bufferCopy(const WCHAR* source, WCHAR* destination, unsigned capacity);

private:
    std::u16string m_time;
    DWORD m_bootTime;
    EReportType m_type;
};
