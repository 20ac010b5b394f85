// ISystemInformation over one process-wide record, initialised on first use.
#pragma once

#include "ISystemInformation.h"

class OSBRIDGE_API CSystemInformation : public ISystemInformation {
public:
    CSystemInformation();
    ~CSystemInformation() override;
    void SetCNC(DWORD cnc) override;
    bool IsWindowsVista() override;
    DWORD GetOsMajorVersion() override;
    DWORD GetOsMinorVersion() override;
    DWORD GetOsBuild() override;
    DWORD GetOsRevision() override;
    void GetOsEdition(char* buffer) override;
    WORD GetLanguage() override;
    DWORD GetServicePack() override;
    DWORD GetPlatform() override;
    const WCHAR* GetServicePackStr() override;

    // The identity header line of web requests ("User-Agent: Zuvo ...,
    // CNC: n\r\n") into a buffer of 512 characters, with its length; false
    // when the record is not ready or the line does not fit.
    static bool GetIdentityHeader(DWORD& length, WCHAR* buffer);
};
