// The signal of one access point: its smoothed RSSI in dBm.
#pragma once

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CApMeasure {
public:
    CApMeasure() = default;

    LONG GetRSSIAverage() const { return m_rssiAverage; }
    void SetRSSIAverage(const LONG& value) { m_rssiAverage = value; }
    // A quality mark from 1 (-90 dBm and below) to 10 (-30 dBm and above),
    // linear between.
    float GetNormalRssi() const;

    void Print() const;

private:
    LONG m_rssiAverage = 0;
};
