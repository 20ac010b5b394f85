#include "CMeasurementHooks.h"

#include "CBandwidthMeasurement.h"
#include "CDetectionManager.h"
#include "CDeviceCount.h"
#include "CMeasurementSession.h"

void CMeasurementHooks::OnInternet(SAPInfo* ap) {
    BandwidthHook();
    DeviceCountHook(ap);
}

void CMeasurementHooks::BandwidthHook() {
    CInternetDetectionParam& detector = CDetectionManager::GetInstance().GetInternetDetect();
    if (!detector.IsMeasuredBW()) {
        CBandwidthMeasurement::ResetBandwidth();
        CBandwidthMeasurement::StartBandwidth();
        detector.SetMeasuredBW(true);
        return;
    }
    int value = 0;
    if (!CBandwidthMeasurement::ReadBandwidth(value)) return;
    CMeasurementSession::GetInstance().BandwidthEvent(value);
    CBandwidthMeasurement::ResetBandwidth();
}

void CMeasurementHooks::DeviceCountHook(SAPInfo* ap) {
    CInternetDetectionParam& detector = CDetectionManager::GetInstance().GetInternetDetect();
    if (!detector.IsMeasuredDevices()) {
        CDeviceCount::ResetDeviceCount();
        CDeviceCount::StartDeviceCount();
        detector.SetMeasuredDevices(true);
        return;
    }
    int count = 0;
    if (!CDeviceCount::ReadDeviceCount(count)) return;
    CDeviceCount::WriteSpotDump(ap, count);
    CMeasurementSession::GetInstance().DeviceCountEvent(count);
    CDeviceCount::ResetDeviceCount();
}
