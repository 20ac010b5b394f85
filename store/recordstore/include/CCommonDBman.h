// Where the service's servers are: six server addresses, the default
// server's host name and the two ports. A process-wide singleton guarded by
// its own lock; each operation holds it only for its copy.
#pragma once

#include <string>

#include "CIPAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class CCoreInit;
class ILock;

// The six server-address slots.
enum EServerType : uint32_t {
    SERVER_DEFAULT = 0,        // resolved from the default host name
    SERVER_ACCESS = 1,         // from the access answer
    SERVER_COMMUNICATION = 2,  // from the login answer
    SERVER_APPLICATION = 3,    // from the login answer
    SERVER_SYSTEM_LOG = 4,     // from the login answer
    SERVER_CACHE = 5,          // from the measurement parameters
    SERVER_TYPES = 6,
};

class RECORDSTORE_API CCommonDBman {
public:
    static CCommonDBman& GetInstance();
    // Once, at exit; releases the lock (later operations run unguarded, the
    // process being single-threaded by then). Later calls do nothing.
    void Terminate();

    // Every slot takes the block's server address; ports and host name are copied.
    void Config(const CCoreInit& init);
    // A slot above 5 reads slot 0.
    CIPAddr GetSrvIPAddr(EServerType type);
    // A slot above 5 is ignored.
    void SetSrvIPAddr(EServerType type, const CIPAddr& address);
    void GetDefSrvIPAddrStr(std::string& out);
    WORD GetCommEngSrvPort();
    void SetCommEngSrvPort(const WORD& port);
    WORD GetAppSrvPort();
    void SetAppSrvPort(const WORD& port);
    WORD GetSecondaryWorkingPort() const { return 80; }

    CCommonDBman(const CCommonDBman&) = delete;
    CCommonDBman& operator=(const CCommonDBman&) = delete;

private:
    CCommonDBman();
    ~CCommonDBman();
    bool Lock();
    void Unlock();

    CIPAddr m_servers[SERVER_TYPES];
    char m_defaultHostName[100];
    WORD m_commEngSrvPort = 80;
    WORD m_appSrvPort = 80;
    bool m_terminated = false;
    ILock* m_lock;
};

// A byte buffer for one binary type-length-value packet. Not copied.
class RECORDSTORE_API CTLVData {
public:
    // Bytes of a packet's type and length prefix.
    static constexpr unsigned PREFIX_LENGTH = 8;

    explicit CTLVData(unsigned size);
    virtual ~CTLVData();
    CTLVData(const CTLVData&) = delete;
    CTLVData& operator=(const CTLVData&) = delete;

    DWORD GetFillPosition() const { return m_fillPosition; }
    DWORD GetSize() const { return m_size; }
    BYTE* GetData() { return m_data; }
    const BYTE* GetData() const { return m_data; }

protected:
    DWORD m_fillPosition = 0;
    DWORD m_size;
    BYTE* m_data;
};
