#include "CDeviceCount.h"

#include <cstdint>
#include <cstring>
#include <map>

#include "CAPDatabase.h"
#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CHttpHandler.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CSendSpotInfo.h"
#include "CSsid.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "EngineTrace.h"
#include "IConfFile.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "NMeasureAbort.h"
#include "NSystemFunc.h"
#include "SAPInfo.h"
#include "platform/Format.h"

namespace {

constexpr unsigned FILE_ID = 46;
constexpr unsigned MSG_BAD_ARGUMENT = 8620;      // "%u|": the thread's argument
constexpr unsigned MSG_START_FAILED = 8621;      // "%d|": the slot whose thread could not be started
constexpr unsigned MSG_NO_DEFAULT_AP = 8622;     // "%d|": slot
constexpr unsigned MSG_NO_ADDRESSES = 8623;      // "%d|": slot; no client address or gateway
constexpr unsigned MSG_NO_ANSWER = 8624;         // "%S|": an address that did not answer
constexpr unsigned MSG_SLOT = 8625;              // "%d|%d|": slot, its value
constexpr unsigned MSG_STALE = 8626;             // "%d|%u|": slot, generation of an older count dropped
constexpr unsigned MSG_DUMP_NO_AP = 8627;        // the spot dump without an access point
constexpr unsigned MSG_DUMP_NO_SIZE = 8628;      // the spot dump's size cannot be read
constexpr unsigned MSG_DUMP_TOO_LARGE = 8629;    // "%u|%u|": its size, the limit
constexpr unsigned MSG_DUMP_NO_FILE_OBJ = 8630;  // no ini-file object
constexpr unsigned MSG_DUMP_WRITTEN = 8631;      // "%d|%d|": count, devices written

#define DC_TRACE(level, id, ...) ENGINE_TRACE(LOG_MODULE_WEB_CHECK, FILE_ID, level, id, __VA_ARGS__)

// The count's shared state, made on first use and never destroyed: a
// counting thread left running at exit may still reach it.
struct SDeviceCountState {
    ILock* lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    int slots[CDeviceCount::THREADS];
    uintptr_t threads[CDeviceCount::THREADS] = {};
    // Every hardware address found, with its address, in the address's order.
    std::map<CMacAddr, CIPAddr> devices;
    // Raised by every reset and start; a thread writes only its own.
    unsigned generation = 0;
    SDeviceCountState() {
        for (int& slot : slots) slot = CDeviceCount::SLOT_RUNNING;
    }
};

SDeviceCountState& State() {
    static SDeviceCountState* state = new SDeviceCountState;
    return *state;
}

// The adapter answers a hardware-address request with the IP Helper's ARP
// request on the network it joined.
// Through the driver resource, the engine's one owner of the driver object.
bool ResolveMac(const CIPAddr& address, BYTE* mac) {
    const unsigned char(&bytes)[8] = address;
    return CDrvResource::GetInstance().GetIPMac(bytes, mac);
}

bool SameAddress(const CIPAddr& a, const CIPAddr& b) {
    for (unsigned i = 0; i < 4; ++i)
        if (a.GetAt(i) != b.GetAt(i)) return false;
    return true;
}

}  // namespace

void CDeviceCount::StartDeviceCount() {
    SDeviceCountState& s = State();
    // Held while the threads start and their handles are stored; each
    // thread's first step takes it.
    CAutoLock hold(s.lock);
    const unsigned generation = ++s.generation;
    for (int d = 0; d < THREADS; ++d) {
        const uintptr_t argument = (static_cast<uintptr_t>(generation) << 8) | static_cast<uintptr_t>(d + 1);
        const uintptr_t thread = NSystemFunc::BeginThread(CountThread, reinterpret_cast<void*>(argument));
        if (thread == static_cast<uintptr_t>(-1)) {
            s.threads[d] = 0;
            s.slots[d] = SLOT_FAILED;
            DC_TRACE(LOG_LEVEL_ERROR, MSG_START_FAILED, "%d|", d);
            continue;
        }
        s.threads[d] = thread;
    }
}

void CDeviceCount::ResetDeviceCount() {
    SDeviceCountState& s = State();
    CAutoLock hold(s.lock);
    for (int& slot : s.slots) slot = SLOT_RUNNING;
    s.devices.clear();
    ++s.generation;
}

void CDeviceCount::InvalidateDeviceCount() {
    SDeviceCountState& s = State();
    CAutoLock hold(s.lock);
    for (int& slot : s.slots) slot = SLOT_FAILED;
}

bool CDeviceCount::ReadDeviceCount(int& out) {
    SDeviceCountState& s = State();
    CAutoLock hold(s.lock);
    for (int slot : s.slots) {
        if (slot == SLOT_FAILED || slot == SLOT_DUPLICATE) {
            out = slot;
            return true;
        }
    }
    int sum = 0;
    for (int slot : s.slots) {
        if (slot == SLOT_RUNNING) return false;
        sum += slot;
    }
    out = sum;
    return sum != 0;
}

void CDeviceCount::CountThread(void* argument) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(argument);
    Count(static_cast<unsigned>(value & 0xFF), static_cast<unsigned>(value >> 8));
}

void CDeviceCount::Count(unsigned k, unsigned generation) {
    SDeviceCountState& s = State();
    if (k < 1 || k > static_cast<unsigned>(THREADS)) {
        DC_TRACE(LOG_LEVEL_ERROR, MSG_BAD_ARGUMENT, "%u|", k);
        InvalidateDeviceCount();
        return;
    }
    const int d = static_cast<int>(k) - 1;
    uintptr_t handle = 0;
    {
        CAutoLock hold(s.lock);
        handle = s.threads[d];
    }
    WCHAR name[64];
    ZuvoFormatW(name, 64, u"GetNumConnectedThread%d", d);
    CThreadNamer::SetCurrentThreadName(name);

    // Writes the slot unless a newer count has begun.
    auto finish = [&](int value) {
        CAutoLock hold(s.lock);
        if (s.generation != generation) {
            DC_TRACE(LOG_LEVEL_WARNING, MSG_STALE, "%d|%u|", d, generation);
            return;
        }
        s.slots[d] = value;
        DC_TRACE(LOG_LEVEL_TRACE, MSG_SLOT, "%d|%d|", d, value);
    };

    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) {
        DC_TRACE(LOG_LEVEL_ERROR, MSG_NO_DEFAULT_AP, "%d|", d);
        finish(SLOT_FAILED);
        return;
    }
    // Copies: the record may leave the knowledge base meanwhile, and the
    // server's topology results rewrite the client address under the
    // knowledge base's lock from their own thread.
    const CMacAddr bssid = ap->MacAddress();
    CIPAddr client, gateway;
    {
        CAPInfoMapLocker hold;
        client = ap->m_connectivity.GetClientIPAddress();
        gateway = ap->m_topology.GetDefaultGW();
    }
    if (client.IsEmpty() || gateway.IsEmpty()) {
        DC_TRACE(LOG_LEVEL_ERROR, MSG_NO_ADDRESSES, "%d|", d);
        finish(SLOT_FAILED);
        return;
    }
    CThreadsMan& threads = CThreadsMan::GetInstance();
    const unsigned key = static_cast<unsigned>(handle);
    threads.AddThread(key, name);

    bool abandoned = false;
    bool duplicate = false;
    int count = 0;
    for (int i = 0; i < ADDRESSES_PER_THREAD; ++i) {
        if (NMeasureAbort::ShouldAbort(bssid)) {
            abandoned = true;
            break;
        }
        CIPAddr address = client;
        address.SetAt(3, static_cast<unsigned char>(ADDRESSES_PER_THREAD * d + i));
        if (SameAddress(address, gateway)) continue;
        BYTE mac[8] = {};
        if (!ResolveMac(address, mac)) {
            DC_TRACE(LOG_LEVEL_TRACE, MSG_NO_ANSWER, "%S|", address.ToString().c_str());
            continue;
        }
        CAutoLock hold(s.lock);
        if (s.generation != generation) {
            abandoned = true;
            break;
        }
        unsigned char hardware[6];
        std::memcpy(hardware, mac, sizeof hardware);
        const CMacAddr found(hardware);
        if (s.devices.count(found)) {
            duplicate = true;
            break;
        }
        s.devices.emplace(found, address);
        ++count;
    }
    finish(abandoned ? SLOT_FAILED : duplicate ? SLOT_DUPLICATE : count);
    threads.ThreadExitting(key);
}

std::u16string CDeviceCount::SpotDumpSsid(const CSsid& ssid) {
    const std::string bytes = ssid.GetAsStdString();
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out.push_back(c < 0x20 ? u'?' : static_cast<char16_t>(c));
    return out;
}

void CDeviceCount::WriteSpotDump(const SAPInfo* ap, int count) {
    if (!ap) {
        DC_TRACE(LOG_LEVEL_ERROR, MSG_DUMP_NO_AP, "");
        return;
    }
    const WCHAR* file = CSendSpotInfo::GetSpotDumpFile();
    if (NFileOpers::FileExists(file)) {
        DWORD size = 0;
        if (!NFileOpers::GetFileSize(file, &size)) {
            DC_TRACE(LOG_LEVEL_ERROR, MSG_DUMP_NO_SIZE, "");
            return;
        }
        if (size > MAX_SPOT_DUMP_BYTES) {
            DC_TRACE(LOG_LEVEL_WARNING, MSG_DUMP_TOO_LARGE, "%u|%u|", size, MAX_SPOT_DUMP_BYTES);
            return;
        }
    }
    auto* ini = dynamic_cast<IConfFile*>(CClassFactory::GetInterface(EInterfaceType::ConfFile));
    if (!ini) {
        DC_TRACE(LOG_LEVEL_ERROR, MSG_DUMP_NO_FILE_OBJ, "");
        return;
    }
    ini->SetConfFileName(file);
    const CZuvoString section = ap->MacAddress().ToString();
    // The scan merges rename the record under the knowledge base's lock from
    // the scan thread: the name and addresses are copied under it, and the
    // file is written after.
    CSsid name;
    CIPAddr subnet, gateway;
    {
        CAPInfoMapLocker hold;
        name = ap->m_topology.GetCNRSSID();
        subnet = ap->m_topology.GetSubnetMask();
        gateway = ap->m_topology.GetDefaultGW();
    }
    const std::u16string ssid = SpotDumpSsid(name);
    ini->Write(section.c_str(), u"Ssid", ssid.c_str());
    ini->Write(section.c_str(), u"Subnet", subnet.ToString().c_str());
    ini->Write(section.c_str(), u"DefaultGW", gateway.ToString().c_str());
    WCHAR number[16];
    ZuvoFormatW(number, 16, u"%d", count);
    ini->Write(section.c_str(), u"Num", number);
    ReportHTTP(u"The spot [%s] have [%d] connected devices",
               CHttpHandler::ReportSsidText(name.GetAsStdString()).c_str(), count);
    int written = 0;
    {
        SDeviceCountState& s = State();
        CAutoLock hold(s.lock);
        WCHAR key[16];
        for (const auto& [mac, address] : s.devices) {
            ZuvoFormatW(key, 16, u"IP%d", written++);
            ini->Write(section.c_str(), key, address.ToString().c_str());
        }
    }
    DC_TRACE(LOG_LEVEL_TRACE, MSG_DUMP_WRITTEN, "%d|%d|", count, written);
    delete ini;
}
