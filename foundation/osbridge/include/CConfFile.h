// IConfFile over the platform's ini functions.
#pragma once

#include "CZuvoString.h"
#include "IConfFile.h"

class OSBRIDGE_API CConfFile : public IConfFile {
public:
    CConfFile();
    ~CConfFile() override;
    void SetConfFileName(const WCHAR* name) override;
    int Read(const WCHAR* section, const WCHAR* key, WCHAR* buffer, const WCHAR* defaultText) override;
    int Read(const WCHAR* section, const WCHAR* key, int defaultValue) override;
    bool Write(const WCHAR* section, const WCHAR* key, const WCHAR* value) override;

private:
    CZuvoString m_path;
};
