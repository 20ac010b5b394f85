// IModuleInformation over the version calls of the platform.
#pragma once

#include "IModuleInformation.h"

class OSBRIDGE_API CModuleInformation : public IModuleInformation {
public:
    static constexpr size_t kTextChars = 520;

    CModuleInformation();
    ~CModuleInformation() override;
    // A copy owns a copy of the resource, so each object frees its own.
    CModuleInformation(const CModuleInformation& other);
    CModuleInformation& operator=(const CModuleInformation& other);

    // Loads the version resource of `path`; null or empty reads the path of
    // the earlier Init again. True on success.
    bool Init(const WCHAR* path) override;
    bool GetFileVersion(WORD version[4]) override;
    bool GetProductVersion(WORD version[4]) override;
    bool GetFileFlags(DWORD& value) override;
    bool GetFileOS(DWORD& value) override;
    bool GetFileType(DWORD& value) override;
    bool GetFileSubtype(DWORD& value) override;
    // Copy the text cut to length-2 characters and terminated.
    bool GetCompanyName(WCHAR* buffer, DWORD length) override;
    bool GetFileDescription(WCHAR* buffer, DWORD length) override;
    bool GetProductName(WCHAR* buffer, DWORD length) override;

private:
    bool GetFixedInfo();
    bool GetStringInfo();
    bool CopyText(const WCHAR* text, WCHAR* buffer, DWORD length) const;

    bool m_initialised = false;
    BYTE* m_resource = nullptr;
    DWORD m_resourceSize = 0;
    WORD m_fileVersion[4] = {};
    WORD m_productVersion[4] = {};
    DWORD m_fileFlags = 0;
    DWORD m_fileOS = 0;
    DWORD m_fileType = 0;
    DWORD m_fileSubtype = 0;
    WCHAR m_modulePath[kTextChars] = {};
    WCHAR m_companyName[kTextChars] = {};
    WCHAR m_productName[kTextChars] = {};
    WCHAR m_fileDescription[kTextChars] = {};
};
