// Test helpers of the preference and usage-statistics stores: a behaviour
// report that records what it is handed, plain content written to and read
// from encrypted preference files, and machine-hive values.
#pragma once

#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "CPrefFile.h"
#include "IClientBehaviorMessage.h"
#include "NRegEntries.h"

namespace zuvo::test {

// One element a record appended: which operation, and every value in the
// order it was passed (the SSID apart).
struct SReportedElement {
    enum EKind { EventLong, EventShort, Measurement } kind;
    std::vector<INT64> values;
    std::u16string ssid;
};

class RecordingBehaviorMessage : public IClientBehaviorMessage {
public:
    bool AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer, INT64 cnr,
                      const CZuvoString& ssid, UINT failReason) override {
        return Take({SReportedElement::EventLong,
                     {recType, cnu, evTmSrvr, evTmLcl, duration, clVer, cnr, static_cast<INT64>(failReason)},
                     std::u16string(ssid.c_str())});
    }
    bool AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer) override {
        return Take({SReportedElement::EventShort, {recType, cnu, evTmSrvr, evTmLcl, duration, clVer}, {}});
    }
    bool AddMeasurementInfo(int recType, INT64 cnu, INT64 cnr, INT64 crTmSrvr, INT64 crTmLcl, INT64 duration,
                            int sessType, INT64 wifiRx, INT64 wifiTx, INT64 cellRx, INT64 cellTx, INT64 totalConnTm,
                            INT64 apConnTm, int bw, int connDev) override {
        return Take({SReportedElement::Measurement,
                     {recType, cnu, cnr, crTmSrvr, crTmLcl, duration, sessType, wifiRx, wifiTx, cellRx, cellTx,
                      totalConnTm, apConnTm, bw, connDev},
                     {}});
    }

    std::vector<SReportedElement> elements;
    // Elements accepted before every further one is refused; -1: no limit.
    int acceptLimit = -1;

private:
    bool Take(SReportedElement element) {
        if (acceptLimit >= 0 && static_cast<int>(elements.size()) >= acceptLimit) return false;
        elements.push_back(std::move(element));
        return true;
    }
};

// Plain content of an encrypted preference file in the data folder.
class EncryptedDataFile : public CPrefFile {
public:
    EncryptedDataFile(const char16_t* fullPath, NPassPhrases::EPassPhrase phrase) {
        UsePassPhrase(phrase);
        m_encryptedPath = fullPath;
        m_plainPath = (std::u16string(fullPath) + u".enc").c_str();
    }
    bool Write(const std::vector<BYTE>& plain) {
        return EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
    }
    std::vector<BYTE> Read() {
        std::vector<BYTE> plain;
        DecryptToMemory(plain);
        return plain;
    }
};

inline CMachineProperty AppSetting(const char16_t* name) { return CMachineProperty(name, NRegEntries::APP_PROP_PATH); }

}  // namespace zuvo::test
