// One row of the technician window's access-point list.
#pragma once

#include <string>

#include "CommonApi.h"
#include "platform/WinTypes.h"

// Declares a field with its getter (strings returned as copies) and setter
// (strings taken by value).
#define ZUVO_AP_REPORT_FIELD(type, name)             \
public:                                              \
    type Get##name() const { return m_##name; }      \
    void Set##name(type value) { m_##name = value; } \
                                                     \
private:                                             \
    type m_##name{};

class COMMON_API CAPReport {
public:
    CAPReport();
    CAPReport(const CAPReport& other);
    CAPReport& operator=(const CAPReport& other);
    ~CAPReport();

    ZUVO_AP_REPORT_FIELD(std::string, Ssid)
    ZUVO_AP_REPORT_FIELD(std::string, Bssid)
    // Association step: last status, attempts, successes, shortest, longest
    // and average time.
    ZUVO_AP_REPORT_FIELD(LONG, F1Status)
    ZUVO_AP_REPORT_FIELD(LONG, F1Total)
    ZUVO_AP_REPORT_FIELD(LONG, F1Success)
    ZUVO_AP_REPORT_FIELD(LONG, F1MinTime)
    ZUVO_AP_REPORT_FIELD(LONG, F1MaxTime)
    ZUVO_AP_REPORT_FIELD(LONG, F1AvgTime)
    // The same for the address (DHCP) step.
    ZUVO_AP_REPORT_FIELD(LONG, F3Status)
    ZUVO_AP_REPORT_FIELD(LONG, F3Total)
    ZUVO_AP_REPORT_FIELD(LONG, F3Success)
    ZUVO_AP_REPORT_FIELD(LONG, F3MinTime)
    ZUVO_AP_REPORT_FIELD(LONG, F3MaxTime)
    ZUVO_AP_REPORT_FIELD(LONG, F3AvgTime)
    // Classification as the engine reports it.
    ZUVO_AP_REPORT_FIELD(int, ApInfo)
    ZUVO_AP_REPORT_FIELD(int, ApCategory)
    ZUVO_AP_REPORT_FIELD(int, ApLoginType)
    ZUVO_AP_REPORT_FIELD(int, ApType)
    ZUVO_AP_REPORT_FIELD(int, ApCost)
    ZUVO_AP_REPORT_FIELD(LONG, RoamIndex)
    ZUVO_AP_REPORT_FIELD(bool, IsSelected)
    ZUVO_AP_REPORT_FIELD(std::string, Accessibility)
    ZUVO_AP_REPORT_FIELD(double, Rssi)
    // The access point's id in the service's records.
    ZUVO_AP_REPORT_FIELD(LONG, Cnrid)
    ZUVO_AP_REPORT_FIELD(std::string, Enc)
    ZUVO_AP_REPORT_FIELD(LONG, Aging)
    ZUVO_AP_REPORT_FIELD(bool, AutoConnect)
    ZUVO_AP_REPORT_FIELD(double, Lat)
    ZUVO_AP_REPORT_FIELD(double, Long)
};

#undef ZUVO_AP_REPORT_FIELD
