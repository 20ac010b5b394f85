// IProperty on the registry: the current-user hive (false) or the
// local-machine hive (true). Holds no open key and no mutable state, so one
// object may serve several threads at once.
#pragma once

#include "IProperty.h"

struct HKEY__;

class OSBRIDGE_API CRegProp : public IProperty {
public:
    explicit CRegProp(bool machine);
    ~CRegProp() override;
    bool ReadS(const WCHAR* keyPath, const WCHAR* name, WCHAR* buffer, DWORD bufferChars,
               const WCHAR* defaultText) override;
    DWORD ReadD(const WCHAR* keyPath, const WCHAR* name, const DWORD* defaultValue) override;
    UINT64 ReadD64(const WCHAR* keyPath, const WCHAR* name) override;
    void Write(const WCHAR* keyPath, const WCHAR* name, const WCHAR* text) override;
    void Write(const WCHAR* keyPath, const WCHAR* name, UINT64 value) override;
    void Write(const WCHAR* keyPath, const WCHAR* name, DWORD value) override;
    bool KeyExists(const WCHAR* keyPath) override;
    void Delete(const WCHAR* keyPath, const WCHAR* name) override;

private:
    HKEY__* m_root;
};
