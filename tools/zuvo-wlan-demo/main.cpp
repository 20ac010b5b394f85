// Walks the Vista/7 Wi-Fi driver through one connection on the simulated
// machine of ZUVO_ROOT: the driver from its factory, configuration, a scan
// and the networks it found, the association with the network's key, the
// address lease, the current network, and the disconnection. Each step
// prints what it did, or why it failed; the last line says whether all
// passed. The network key is read from standard input (its first line), so
// that it never shows in the process list; it is never printed.
//
//   zuvo-wlan-demo [--] SSID < KEY
//
// Exit codes: 0 every step passed, 1 a step failed, 2 bad usage.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CClassDriverEnvFactory.h"
#include "CEncKey.h"
#include "CSsid.h"
#include "ECStatus.h"
#include "IWiFi.h"
#include "ToolArgs.h"
#include "platform/MachineModel.h"
#include "platform/MachineRoot.h"

namespace {

constexpr const char* kUsage =
    "usage: zuvo-wlan-demo [--] SSID < KEY\n"
    "Walks the Wi-Fi driver through one connection on the simulated machine of ZUVO_ROOT:\n"
    "configuration, a scan and the networks found, the association with SSID using the key\n"
    "read from the first line of standard input (empty for an open network; never printed),\n"
    "the address lease, the current network and the disconnection. scripts/demo runs it on\n"
    "the sample scenario of zuvo-machine.\n"
    "  -h, --help  this text; -- ends the options\n"
    "Exit codes: 0 every step passed, 1 a step failed, 2 bad usage.\n";

// The driver's status codes in words.
struct StatusWords {
    WORD status;
    const char* words;
};
constexpr StatusWords kStatusWords[] = {
    {NStatusDefs::CS_SUCCESS, "done"},
    {NStatusDefs::CS_GENERAL_FAILURE, "a system call failed"},
    {NStatusDefs::CS_SSID_OR_KEY_INVALID, "the network name or the key is not usable"},
    {NStatusDefs::CS_NOT_ASSOCIATED, "the adapter is not joined to a network"},
    {NStatusDefs::CS_DISCONNECT_TIMEOUT, "the disconnection was not reported in time"},
    {NStatusDefs::CS_PROFILE_REFUSED, "the system refused the profile"},
    {NStatusDefs::CS_ASSOCIATION_TIMEOUT, "the connection was not reported in time"},
    {NStatusDefs::CS_WIFI_SERVICE_DOWN, "the system's Wi-Fi service is not running"},
    {NStatusDefs::CS_NO_WIFI_ADAPTER, "there is no Wi-Fi adapter"},
    {NStatusDefs::CS_DHCP_SERVICE_DOWN, "the DHCP client service is not running"},
    {NStatusDefs::CS_PROFILE_CIPHER_MISMATCH, "a stored profile of that name names another cipher"},
    {NStatusDefs::CS_CANCELLED, "the wait was cancelled"},
};

// "done", or the failure in words with its number.
std::string Words(WORD status) {
    for (const StatusWords& w : kStatusWords)
        if (w.status == status)
            return status == 0 ? w.words : std::string(w.words) + " (" + std::to_string(status) + ")";
    return "failed with status " + std::to_string(status);
}

// Why the machine's last connection attempt failed, when it says so: the
// access point refused the key, or the network was not there.
std::string AttemptFailure() {
    constexpr uint32_t kConnectionComplete = 10, kSourceAcm = 8;
    constexpr uint32_t kKeyRefused = 0x00048009u, kNotAvailable = 0x00028002u;
    zuvo::sim::Model m = zuvo::sim::Load();
    for (auto it = m.events.rbegin(); it != m.events.rend(); ++it) {
        if (it->source != kSourceAcm || it->code != kConnectionComplete) continue;
        if (it->reason == kKeyRefused) return "; the access point refused the key: is it the right one?";
        if (it->reason == kNotAvailable) return "; the network was not in range";
        return "";
    }
    return "";
}

// The key: the first line of standard input, read no further than one byte
// past the longest key (a pass phrase has at most 63 bytes).
constexpr size_t kMaxKeyBytes = 63;
bool ReadKey(std::string& key) {
    key.clear();
    int c;
    while (key.size() <= kMaxKeyBytes + 1 && (c = std::getchar()) != EOF && c != '\n')
        key.push_back(static_cast<char>(c));
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return key.size() <= kMaxKeyBytes;
}

constexpr unsigned kAssociationMs = 15000;
constexpr unsigned kLeaseMs = 15000;
constexpr unsigned kDisconnectMs = 5000;

const char* CipherName(EEncType enc) {
    switch (enc) {
    case ENC_TYPE_NONE: return "open";
    case ENC_TYPE_WEP: return "WEP";
    case ENC_TYPE_TKIP: return "TKIP";
    case ENC_TYPE_AES: return "AES";
    default: return "other";
    }
}

std::string Dotted(const BYTE (&address)[8]) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
           std::to_string(address[3]);
}

std::string Mac(const BYTE* mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// Printable text of a network name: other bytes as \xHH.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string SsidText(const unsigned char* bytes) {
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 32));
}

class Walk {
public:
    // Prints one step; false when it failed.
    bool Step(const char* name, bool ok, const std::string& text) {
        std::printf("%-15s %s  %s\n", name, ok ? "ok    " : "FAILED", text.c_str());
        std::fflush(stdout);
        if (!ok) m_failed += m_failed.empty() ? name : std::string(", ") + name;
        return ok;
    }
    // A step that follows a failed one and cannot say anything of its own.
    void Skip(const char* name, const std::string& why) {
        std::printf("%-15s %s  %s\n", name, "skipped", why.c_str());
        std::fflush(stdout);
    }
    // A line while a long step waits.
    void Waiting(const char* name, const std::string& text) {
        std::printf("%-15s %s  %s\n", name, "...   ", text.c_str());
        std::fflush(stdout);
    }
    int Finish() {
        if (m_failed.empty()) {
            std::printf("zuvo-wlan-demo: every step passed\n");
            return 0;
        }
        std::printf("zuvo-wlan-demo: FAILED: %s\n", m_failed.c_str());
        return 1;
    }

private:
    std::string m_failed;
};

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-wlan-demo");
    zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(argc, argv);
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.error.empty() || args.operands.size() != 1 || args.operands[0].empty() || args.operands[0].size() > 32) {
        std::fprintf(stderr, "zuvo-wlan-demo: %s\n%s",
                     args.error.empty() ? "expects one SSID of 1 to 32 bytes" : args.error.c_str(), kUsage);
        return 2;
    }
    const std::string ssidBytes = args.operands[0];
    std::string keyText;
    if (!ReadKey(keyText)) {
        std::fprintf(stderr, "zuvo-wlan-demo: the key on standard input is longer than 63 bytes\n%s", kUsage);
        return 2;
    }

    Walk walk;
    std::unique_ptr<IBaseInt> made(CClassDriverEnvFactory::GetInterface());
    auto* wifi = dynamic_cast<IWiFi*>(made.get());
    if (!walk.Step("driver", wifi != nullptr, "CClassDriverEnvFactory::GetInterface gave the Vista/7 driver object"))
        return walk.Finish();

    WORD status = wifi->Config(true);
    if (!walk.Step("configure", status == 0, "Config(true): " + Words(status))) return walk.Finish();
    status = wifi->SetAllProfilesToManual();
    std::vector<SProfileName> profiles;
    const unsigned stored = wifi->GetProfilesNames(profiles);
    walk.Step("profiles", status == 0,
              "SetAllProfilesToManual: " + Words(status) + "; " + std::to_string(stored) +
                  " stored profile(s), all manual while the driver runs");

    std::vector<SWiFiApInfo> found;
    unsigned count = 0;
    status = wifi->Scan(SCAN_TYPE_START, found, count);
    walk.Step("scan", status == 0, "Scan(1) asked the adapter for a scan: " + Words(status));
    count = 0;
    status = wifi->Scan(SCAN_TYPE_COLLECT, found, count);
    // One line per access point (the collection repeats them per query).
    std::map<std::string, const SWiFiApInfo*> byBssid;
    const SWiFiApInfo* target = nullptr;
    for (const SWiFiApInfo& r : found) {
        byBssid.emplace(Mac(r.m_bssid), &r);
        if (SsidText(r.m_ssid) == ssidBytes && (!target || r.m_encType > target->m_encType)) target = &r;
    }
    walk.Step("networks", status == 0 && !found.empty(),
              "Scan(0): " + Words(status) + ", " + std::to_string(count) + " records of " +
                  std::to_string(byBssid.size()) + " access points:");
    for (const auto& [bssid, r] : byBssid)
        std::printf("                  %-34s %s  %4d dBm  %s\n", ("\"" + Printable(SsidText(r->m_ssid)) + "\"").c_str(),
                    bssid.c_str(), r->m_rssi, CipherName(r->m_encType));
    if (!walk.Step("target", target != nullptr,
                   "\"" + Printable(ssidBytes) +
                       (target ? "\" is among them"
                               : "\" is not among them: out of range, hidden, or not in this machine's scenario "
                                 "(zuvo-machine show lists it)")))
        return walk.Finish();

    CSsid ssid;
    ssid.assign(ssidBytes.data(), static_cast<unsigned>(ssidBytes.size()));
    CEncKey key;
    for (size_t i = 0; i < keyText.size(); ++i)
        key.SetAt(static_cast<unsigned>(i), static_cast<unsigned char>(keyText[i]));
    bool written = false;
    status = wifi->F1Association(ssid, target->m_encType, key, target->m_authMode, target->m_routerType, kAssociationMs,
                                 &written);
    if (!walk.Step("associate", status == 0,
                   "F1Association asked to join with the key from standard input: " + Words(status) +
                       (written ? "; a profile was written" : "; a stored profile was used") +
                       (status != 0 ? AttemptFailure() : std::string())))
        return walk.Finish();

    BYTE bssid[8] = {}, gateway[8] = {}, mask[8] = {}, ip[8] = {};
    std::memcpy(bssid, target->m_bssid, 6);
    // The key was checked while the adapter joined (a wrong one failed the
    // association above); what is left to fail is the address.
    walk.Waiting("lease", "F3Dhcp: waiting up to " + std::to_string(kLeaseMs / 1000) +
                              " s for the join to end and an address to be leased");
    status = wifi->F3Dhcp(bssid, gateway, mask, ip, kLeaseMs);
    const bool leased = walk.Step("lease", status == 0,
                                  status == 0 ? "F3Dhcp: " + Words(status) + ": address " + Dotted(ip) + ", mask " +
                                                    Dotted(mask) + ", gateway " + Dotted(gateway)
                                              : "F3Dhcp: " + Words(status) + ": no address" + AttemptFailure());

    if (leased) {
        BYTE current[32] = {};
        BYTE currentBssid[6] = {};
        status = wifi->GetSSID(current);
        const bool sameSsid = status == 0 && SsidText(current) == ssidBytes;
        wifi->GetAPBSsid(currentBssid);
        walk.Step("current", sameSsid, "GetSSID gave \"" + Printable(SsidText(current)) + "\" at " + Mac(currentBssid));
        status = wifi->ApDisconnect(kDisconnectMs);
        walk.Step("disconnect", status == 0, "ApDisconnect(" + std::to_string(kDisconnectMs) + "): " + Words(status));
    } else {
        // Nothing was joined: the attempt is only cleaned up.
        walk.Skip("current", "no network joined (the lease failed)");
        wifi->ApDisconnect(kDisconnectMs);
        walk.Skip("disconnect", "nothing to leave; the attempt was cleaned up");
    }

    status = wifi->SetAllProfilesToOriginalMode();
    wifi->PrepareToClose();
    walk.Step("close", status == 0, "SetAllProfilesToOriginalMode: " + Words(status));
    made.reset();
    return walk.Finish();
}
