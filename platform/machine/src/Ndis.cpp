// The Wi-Fi adapters' network drivers over the simulated machine: the device
// "\\.\{GUID}" of each Wi-Fi adapter in use answers the 802.11 queries from
// the adapter's association and the access points in range.
#include "platform/Ndis.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/MachineModel.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#define ERROR_DEVICE_NOT_CONNECTED 1167u

namespace zuvo::sim {

namespace {

// The result points into m, so the caller must hold the snapshot for as long as it uses the
// adapter. An unknown GUID, another kind of adapter and a disabled one all come back as null. The
// const_cast only satisfies FindAdapter's signature; callers here just read.
const Adapter* WifiAdapter(const Model& m, const std::string& guid) {
    const Adapter* a = FindAdapter(const_cast<Model&>(m), guid);
    return a && a->kind == "wifi" && a->enabled ? a : nullptr;
}

// Writes one object when it fits the caller's buffer.
DWORD Answer(const void* data, DWORD bytes, void* out, DWORD outSize, DWORD& returned) {
    // A short buffer is refused whole: nothing is copied, and returned keeps the 0 that IoControl
    // gave it, so the needed size is not reported.
    if (outSize < bytes) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(out, data, bytes);
    returned = bytes;
    return ERROR_SUCCESS;
}

class AdapterDevice : public kernel::DeviceObject {
public:
    // Only the GUID is kept, never an adapter pointer, since each query reads a new snapshot.
    explicit AdapterDevice(std::string guid) : m_guid(std::move(guid)) {}

    // Faults are injected under "DeviceIoControl".
    DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) override {
        returned = 0;
        if (code != IOCTL_NDIS_QUERY_GLOBAL_STATS) return ERROR_INVALID_FUNCTION;
        // The input must be exactly one 4-byte OID, which is what the memcpy below reads.
        if (inSize != 4) return ERROR_INVALID_PARAMETER;
        if (uint32_t err = InjectedFault("DeviceIoControl")) return err;
        ULONG oid;
        std::memcpy(&oid, in, 4);
        auto snap = Snapshot();
        // Looked up again on every query, so a handle opened earlier starts to fail once its
        // adapter is disabled.
        const Adapter* a = WifiAdapter(*snap, m_guid);
        if (!a) return ERROR_DEVICE_NOT_CONNECTED;
        // The BSSID, SSID and RSSI queries need state 3; the list of access points is answered in
        // any state.
        bool associated = a->state == 3;
        switch (oid) {
        case OID_802_11_BSSID:
            if (!associated) return ERROR_GEN_FAILURE;
            return Answer(a->bssid.data(), 6, out, outSize, returned);
        case OID_802_11_SSID: {
            if (!associated) return ERROR_GEN_FAILURE;
            NDIS_802_11_SSID s{};
            // A name is cut to the 32 bytes of the field: 40 bytes give SsidLength 32, and after a
            // shorter name the rest stays zero.
            s.SsidLength = static_cast<ULONG>(std::min<size_t>(a->ssid.size(), 32));
            std::memcpy(s.Ssid, a->ssid.data(), s.SsidLength);
            return Answer(&s, sizeof s, out, outSize, returned);
        }
        case OID_802_11_RSSI: {
            if (!associated) return ERROR_GEN_FAILURE;
            const AccessPoint* ap = FindAp(const_cast<Model&>(*snap), a->bssid);
            // An associated access point that the model does not hold reads as -100 rather than as
            // an error.
            LONG rssi = ap ? ap->rssi : -100;
            return Answer(&rssi, sizeof rssi, out, outSize, returned);
        }
        case OID_802_11_BSSID_LIST: {
            std::vector<NDIS_WLAN_BSSID> seen;
            for (auto& ap : snap->accessPoints) {
                if (!ap.inRange) continue;
                NDIS_WLAN_BSSID b{};
                b.Length = sizeof b;
                std::memcpy(b.MacAddress, ap.bssid.data(), 6);
                // A hidden network's beacon carries no name.
                if (!ap.hidden) {
                    b.Ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(ap.ssid.size(), 32));
                    std::memcpy(b.Ssid.Ssid, ap.ssid.data(), b.Ssid.SsidLength);
                }
                b.Privacy = ap.cipher != 0;
                b.Rssi = ap.rssi;
                // The boundary is 5000000 kHz: 5180000 gives 2, 2437000 gives 1.
                b.NetworkTypeInUse = ap.frequencyKhz >= 5000000 ? 2 : 1;  // OFDM5 or DS
                b.Configuration.Length = sizeof b.Configuration;
                b.Configuration.BeaconPeriod = 100;
                b.Configuration.DSConfig = ap.frequencyKhz;
                b.InfrastructureMode = ap.infrastructure ? 1 : 0;
                seen.push_back(b);
            }
            // The reply is a 4-byte count followed directly by the entries. With nothing in range
            // it is just the count 0, 4 bytes long.
            std::vector<uint8_t> list(4 + seen.size() * sizeof(NDIS_WLAN_BSSID));
            ULONG count = static_cast<ULONG>(seen.size());
            std::memcpy(list.data(), &count, 4);
            if (!seen.empty()) std::memcpy(list.data() + 4, seen.data(), seen.size() * sizeof(NDIS_WLAN_BSSID));
            return Answer(list.data(), static_cast<DWORD>(list.size()), out, outSize, returned);
        }
        default: return ERROR_NOT_SUPPORTED;
        }
    }

private:
    std::string m_guid;
};

// "\\.\{GUID}" of a Wi-Fi adapter in use; faults under "CreateFileW(device)".
std::shared_ptr<kernel::DeviceObject> OpenAdapter(const std::u16string& name, DWORD& error) {
    std::string guid;
    if (!text::Narrow(name, guid)) return nullptr;
    auto snap = Snapshot();
    // Here error stays untouched, unlike after an injected fault, so the caller can tell a name
    // that is not ours from a failed open.
    if (!WifiAdapter(*snap, guid)) return nullptr;
    if (uint32_t err = InjectedFault("CreateFileW(device)")) {
        error = err;
        return nullptr;
    }
    return std::make_shared<AdapterDevice>(guid);
}

// The initializer runs for its side effect, the registration; the value itself is not read.
[[maybe_unused]] const bool g_registered = [] {
    kernel::RegisterDeviceNamespace(&OpenAdapter);
    return true;
}();

}  // namespace

}  // namespace zuvo::sim
