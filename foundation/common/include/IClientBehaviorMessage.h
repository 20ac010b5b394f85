// The behaviour report as the statistics store sees it: each stored usage
// record appends itself through one of these operations, one call per
// record. The store is handed the interface by the engine and does not own
// it; the server message that implements it lives in the Hessian library,
// which the store does not link.
//
// Each operation returns true when it appended one element to the report's
// list of events or measurements, and false (appending nothing) when the
// object does not carry a behaviour report or the element could not be made.
#pragma once

#include "CZuvoString.h"
#include "CommonApi.h"
#include "platform/WinTypes.h"

class COMMON_API IClientBehaviorMessage {
public:
    // Long form (provider-login records): an event with its access point
    // number, network name and failure reason. Its fields go out as
    // "recType", "cnu", "evTmSrvr", "evTmLcl", "duration", "clVer", "cnr",
    // "ssid" and "failReason".
    virtual bool AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer,
                              INT64 cnr, const CZuvoString& ssid, UINT failReason) = 0;
    // Short form (plain event records): the first six of those fields.
    virtual bool AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer) = 0;
    // One connection session: "recType", "cnu", "cnr", "crTmSrvr",
    // "crTmLcl", "duration", "sessType", "wifiRx", "wifiTx", "cellRx",
    // "cellTx", "totalConnTm", "apConnTm", "bw" and "connDev".
    virtual bool AddMeasurementInfo(int recType, INT64 cnu, INT64 cnr, INT64 crTmSrvr, INT64 crTmLcl, INT64 duration,
                                    int sessType, INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx,
                                    INT64 totalConnTm, INT64 apConnTm, int bw, int connDev) = 0;

protected:
    // Never deleted through the interface: whoever holds it does not own it.
    ~IClientBehaviorMessage() = default;
};
