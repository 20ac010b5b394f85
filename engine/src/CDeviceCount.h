// The number of other devices on the network of a connection with verified
// internet: fifteen threads ("GetNumConnectedThread%d") share the client's
// /24 range, 17 addresses each, and ask the adapter to resolve every address
// but the gateway's to its hardware address. The count goes to the usage
// statistics and, with the addresses found, into the spot dump that is
// uploaded to the service.
//
// A count that was reset or started again since never writes into the newer
// count's slots or device map.
#pragma once

#include <string>

#include "platform/WinTypes.h"

struct SAPInfo;
class CSsid;

class CDeviceCount {
public:
    static constexpr int THREADS = 15;
    // Addresses each thread probes: 15 x 17 cover the last octets 0 to 254.
    static constexpr int ADDRESSES_PER_THREAD = 17;
    // Slot values beside a thread's count.
    static constexpr int SLOT_RUNNING = -10;   // running or not started
    static constexpr int SLOT_FAILED = -1;     // failed or abandoned
    static constexpr int SLOT_DUPLICATE = -2;  // one hardware address answered for two addresses (proxy ARP)
    // A spot dump larger than this is left alone: the upload would grow without bound.
    static constexpr DWORD MAX_SPOT_DUMP_BYTES = 20000;

    // Begins the fifteen threads (arguments 1 to 15); a thread that cannot
    // be started has its slot failed.
    static void StartDeviceCount();
    // Every slot running, the device map empty.
    static void ResetDeviceCount();
    // Every slot failed.
    static void InvalidateDeviceCount();
    // The first failed or duplicate slot's value; false while a slot runs;
    // otherwise the sum of the slots, false when it is 0 (no answer at all).
    static bool ReadDeviceCount(int& out);
    // Writes the access point's section of the spot dump with the devices
    // found; a dump that cannot be sized or is larger than
    // MAX_SPOT_DUMP_BYTES is left as it is.
    static void WriteSpotDump(const SAPInfo* ap, int count);
    // The SSID as the spot dump keeps it: each byte as the character of its
    // value, a control character (below 0x20) as "?", so that a CR or LF
    // cannot add lines to the file.
    static std::u16string SpotDumpSsid(const CSsid& ssid);
    // A counting thread's work: k from 1 to 15 (anything else invalidates
    // the count), for the count of that generation.
    static void Count(unsigned k, unsigned generation);

private:
    // argument: (generation << 8) | k, k from 1 to 15.
    static void CountThread(void* argument);
};
