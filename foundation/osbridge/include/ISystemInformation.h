// What the system reports about the machine: the Windows version and
// service pack, a short OS name, the user's language, a processor class and
// the client number the service's servers assigned (the CNC).
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API ISystemInformation : public IBaseInt {
public:
    ~ISystemInformation() override;
    virtual void SetCNC(DWORD cnc) = 0;
    virtual bool IsWindowsVista() = 0;
    virtual DWORD GetOsMajorVersion() = 0;
    virtual DWORD GetOsMinorVersion() = 0;
    virtual DWORD GetOsBuild() = 0;
    virtual DWORD GetOsRevision() = 0;
    // "XP", "XPx64", "VISTA" or "NA" as 8-bit text with its terminator.
    virtual void GetOsEdition(char* buffer) = 0;
    virtual WORD GetLanguage() = 0;
    virtual DWORD GetServicePack() = 0;
    // 500 for an Atom processor, otherwise 1.
    virtual DWORD GetPlatform() = 0;
    virtual const WCHAR* GetServicePackStr() = 0;
};
