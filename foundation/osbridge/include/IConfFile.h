// An ini file in the data folder.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API IConfFile : public IBaseInt {
public:
    ~IConfFile() override;
    // The ini file becomes the data folder joined with name; a full path
    // with a drive ("C:\...") is used as it stands.
    virtual void SetConfFileName(const WCHAR* name) = 0;
    // A string value into a buffer of 257 characters (at most 255 stored);
    // the characters stored, -1 before a name was set.
    virtual int Read(const WCHAR* section, const WCHAR* key, WCHAR* buffer, const WCHAR* defaultText) = 0;
    // An integer value; the default when absent, -1 before a name was set.
    virtual int Read(const WCHAR* section, const WCHAR* key, int defaultValue) = 0;
    virtual bool Write(const WCHAR* section, const WCHAR* key, const WCHAR* value) = 0;
};
