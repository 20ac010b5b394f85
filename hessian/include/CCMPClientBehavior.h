// The behaviour report: the usage records collected since the last report.
// The message is also the interface through which the statistics store
// appends its records, one call per record, in the order it keeps them;
// the message neither sorts nor limits them.
#pragma once

#include "CCMPMessage.h"
#include "IClientBehaviorMessage.h"

namespace zuvo_protocol {

class HESSIAN_API CCMPClientBehavior : public CCMPMessage, public IClientBehaviorMessage {
public:
    static const char* const m_spszMethodName;

    // Creates the request (both lists empty) and the response record.
    CCMPClientBehavior();
    ~CCMPClientBehavior() override;

    // Each appends one element to its list and returns true; false (the list
    // unchanged) when the element cannot be made or appended.
    // Long form: also "cnr", "ssid" (present even when empty) and "failReason".
    bool AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer, INT64 cnr,
                      const CZuvoString& ssid, UINT failReason) override;
    // Short form: "cnr" 0, "ssid" null and "failReason" 0.
    bool AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer) override;
    bool AddMeasurementInfo(int recType, INT64 cnu, INT64 cnr, INT64 crTmSrvr, INT64 crTmLcl, INT64 duration,
                            int sessType, INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx, INT64 totalConnTm,
                            INT64 apConnTm, int bw, int connDev) override;

    // The reply's status as a signed 8-bit number; 0 is true, otherwise
    // false with the reply's "desc" copied into description when not empty.
    bool IsResponseOk(int& status, std::u16string& description) override;

protected:
    const char* GetMethodName() const override;
};

}  // namespace zuvo_protocol
