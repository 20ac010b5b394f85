// What the HTTP handler thread does for the measurements after a pass that
// found the internet: the first pass of a connection starts the bandwidth
// measurement and the device count; later passes record each result in the
// usage statistics once it is ready (the device count also in the spot
// dump) and clear it. The verification checks feed their responses to the
// bandwidth rate rule (CBandwidthMeasurement::RateFromDownload).
#pragma once

struct SAPInfo;

class CMeasurementHooks {
public:
    // Both hooks, bandwidth first; ap is the connection's access point.
    static void OnInternet(SAPInfo* ap);
    static void BandwidthHook();
    static void DeviceCountHook(SAPInfo* ap);
};
