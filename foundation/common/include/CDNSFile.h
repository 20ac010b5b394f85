// The last IPv4 address resolved for each of four fixed host names (the
// service's gatekeeper and web servers and two public sites), kept across
// runs in the encrypted file "ZuvoResolve.inf" of the data folder, so that
// the service stays reachable when a network's name servers do not answer.
// One object per process; every operation is serialised, so lookups on
// several threads may update it.
//
// Plain content (16 bytes): the four slots in order, each a host-order
// address (the first number of the dotted form in its most significant
// byte) as a little-endian 32-bit number.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "CPrefFile.h"
#include "CommonApi.h"
#include "platform/WinTypes.h"

class COMMON_API CDNSFile : public CPrefFile {
public:
    // The file and its plain copy, in the data folder.
    static const WCHAR* const Resolve_FILE;              // "ZuvoResolve.inf"
    static const WCHAR* const Resolve_FILE_UNENCRYPTED;  // "ZuvoResolve.inf.enc"

    static CDNSFile& GetInstance();

    // Reads the file into the four slots; a missing or unreadable file
    // leaves them as they are.
    void Load();
    // Load's reading of the encrypted file's bytes, given in memory.
    void LoadFromBytes(const BYTE* sealed, size_t size);
    // Writes the four slots to the file; failures are not reported.
    void Save();
    // The slot's address of one of the four host names (exact, whole name);
    // 0 for any other host.
    unsigned int GetIp(const char* host);
    // Stores a new address for one of the four hosts and saves the file;
    // false, saving nothing, for an address of 0, another host, or the
    // address the slot already holds.
    bool UpdateDnsFile(const char* host, unsigned int address);

    unsigned int GetlastGkZuvoCom();
    void SetlastGkZuvoCom(unsigned int address);
    unsigned int GetlastZuvoCom();
    void SetlastZuvoCom(unsigned int address);
    unsigned int GetlastProbeOneCom();
    void SetlastProbeOneCom(unsigned int address);
    unsigned int GetlastProbeTwoCom();
    void SetlastProbeTwoCom(unsigned int address);

private:
    static constexpr int SLOTS = 4;

    CDNSFile();
    ~CDNSFile();
    CDNSFile(const CDNSFile&);
    CDNSFile& operator=(const CDNSFile&);

    void SetPrefsPath();
    void SaveLocked();
    // The slots from the plain content.
    void FillSlots(const std::vector<BYTE>& plain);
    // The slot of a host name; -1 for any other.
    int SlotOf(const char* host) const;
    unsigned int GetSlot(int slot);
    void SetSlot(int slot, unsigned int address);

    // The four host names, the product's own (the outside-hosts table's
    // defaults), in slot order.
    std::string m_hosts[SLOTS];
    unsigned int m_addresses[SLOTS] = {};
    std::mutex m_lock;
};
