// One registry value of the local-machine hive; the key path is used as
// given, also when empty.
#pragma once

#include "CProperty.h"

class UTILS_API CMachineProperty : public CProperty {
public:
    CMachineProperty();
    CMachineProperty(const WCHAR* name, const WCHAR* keyPath);
    CMachineProperty(const WCHAR* name, DWORD value, bool writeNow, const WCHAR* keyPath);
    CMachineProperty(const WCHAR* name, bool writeNow, const WCHAR* value, const WCHAR* keyPath);

    // Deletes the machine store; the next construction makes a new one.
    static void Release();

protected:
    void GetIProp();
    void InitProperty(const WCHAR* name, const WCHAR* keyPath);

    static IProperty* m_IMachineProp;
};
