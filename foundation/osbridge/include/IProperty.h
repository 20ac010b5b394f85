// The system's only path to registry values, on one hive chosen by the
// factory (9: current user, 10: local machine). Every operation names a key
// path below the hive's root and a value name (null: the key's default
// value), and opens and closes the key itself. Reads report failure as
// false or 0; writes and deletes fail silently.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API IProperty : public IBaseInt {
public:
    ~IProperty() override;
    // A string value into buffer (bufferChars characters with the
    // terminator). When the value is absent, not a string or not terminated
    // and a default is given, the default is stored (the buffer is not filled).
    virtual bool ReadS(const WCHAR* keyPath, const WCHAR* name, WCHAR* buffer, DWORD bufferChars,
                       const WCHAR* defaultText) = 0;
    // A REG_DWORD value; 0 when absent (a given default is then stored and
    // returned by the next read).
    virtual DWORD ReadD(const WCHAR* keyPath, const WCHAR* name, const DWORD* defaultValue) = 0;
    // Up to 8 bytes of the value, whatever its type; 0 when absent or longer.
    virtual UINT64 ReadD64(const WCHAR* keyPath, const WCHAR* name) = 0;
    virtual void Write(const WCHAR* keyPath, const WCHAR* name, const WCHAR* text) = 0;
    virtual void Write(const WCHAR* keyPath, const WCHAR* name, UINT64 value) = 0;
    virtual void Write(const WCHAR* keyPath, const WCHAR* name, DWORD value) = 0;
    // Opens the key for reading only; never creates it.
    virtual bool KeyExists(const WCHAR* keyPath) = 0;
    // Deletes the value; the key stays. Nothing happens when either is missing.
    virtual void Delete(const WCHAR* keyPath, const WCHAR* name) = 0;
};
