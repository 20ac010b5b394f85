// One registry value of the current user's hive, bound by name and key
// path, read and written through the process-wide store of the hive. Copies
// copy the binding. No operation reports an error: reads of a missing value
// give 0, an empty result or false; failed writes are silent.
#pragma once

#include "UtilsApi.h"
#include "platform/WinTypes.h"

class IProperty;

class UTILS_API CProperty {
public:
    CProperty();
    // An empty keyPath means the current user's key (NRegEntries::PropUserId()
    // at this moment).
    CProperty(const WCHAR* name, const WCHAR* keyPath);
    // Writes value as a DWORD at once, or (writeNow false) only when the
    // value is absent or not a DWORD.
    CProperty(const WCHAR* name, DWORD value, bool writeNow, const WCHAR* keyPath);
    // The same for a string value.
    CProperty(const WCHAR* name, bool writeNow, const WCHAR* value, const WCHAR* keyPath);

    // The value as a DWORD; 0 when absent or of another type.
    operator DWORD() const;
    // A string value into buf (bufChars characters with the terminator).
    bool GetStr(WCHAR* buf, UINT bufChars);
    UINT64 Get64() const;
    void Set(DWORD value) const;
    void Set(const WCHAR* value) const;
    void Set64(UINT64 value) const;
    // Writes 1 when the value reads 0, else 0.
    void FlipVal();
    // Binds this object to name under the application key and writes 0 or 1
    // there when the value is absent or not a DWORD.
    void SetClientDefVal(const WCHAR* name, bool value);
    // Whether keyPath (not the bound one) opens for reading in this hive.
    bool KeyExists(const WCHAR* keyPath);
    void Delete();

    // Deletes the user store; the next construction makes a new one.
    static void Release();

protected:
    // Binds the object to its class's store, made on first use.
    void GetIProp();
    void InitProperty(const WCHAR* name, const WCHAR* keyPath);
    void SetDefVal(DWORD value);
    void SetDefVal(const WCHAR* value);
    IProperty* Store() const;

    // The class's store, through its process-wide holder (so that an object
    // never reaches a store after Release).
    IProperty* const* m_store = nullptr;
    WCHAR m_name[MAX_PATH] = {};
    WCHAR m_keyPath[MAX_PATH] = {};

    static IProperty* m_IProp;
};
