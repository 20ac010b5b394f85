// A program file's version resource: four-part file and product versions,
// the fixed flags and types, and the company, product and description texts.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API IModuleInformation : public IBaseInt {
public:
    ~IModuleInformation() override;
    virtual bool Init(const WCHAR* path) = 0;
    virtual bool GetFileVersion(WORD version[4]) = 0;
    virtual bool GetProductVersion(WORD version[4]) = 0;
    virtual bool GetFileFlags(DWORD& value) = 0;
    virtual bool GetFileOS(DWORD& value) = 0;
    virtual bool GetFileType(DWORD& value) = 0;
    virtual bool GetFileSubtype(DWORD& value) = 0;
    virtual bool GetCompanyName(WCHAR* buffer, DWORD length) = 0;
    virtual bool GetFileDescription(WCHAR* buffer, DWORD length) = 0;
    virtual bool GetProductName(WCHAR* buffer, DWORD length) = 0;
};
