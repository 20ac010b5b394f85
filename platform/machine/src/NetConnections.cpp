/*
 * Presents the simulated machine's adapters as COM network connections that can be listed,
 * described, enabled and disabled. A client creates the manager through its registered class, gets
 * an enumerator from it and draws connections from that, or goes straight to one connection by its
 * PnP instance id. The objects hold GUID text instead of adapters, so a connection looks its
 * adapter up in the current model on each call and reports ERROR_NOT_FOUND once it is gone.
 * Changes go through Update, reads through Snapshot.
 */
#include "platform/NetConnections.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/MachineModel.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

const CLSID CLSID_ConnectionManager = {0xBA126AD1, 0x2166, 0x11D1, {0xB1, 0xD0, 0x00, 0x80, 0x5F, 0xC1, 0x27, 0x0E}};
const IID IID_INetConnectionManager = {0xC08956A2, 0x1CD3, 0x11D1, {0xB1, 0xC5, 0x00, 0x80, 0x5F, 0xC1, 0x27, 0x0E}};
const IID IID_IEnumNetConnection = {0xC08956A0, 0x1CD3, 0x11D1, {0xB1, 0xC5, 0x00, 0x80, 0x5F, 0xC1, 0x27, 0x0E}};
const IID IID_INetConnection = {0xC08956A1, 0x1CD3, 0x11D1, {0xB1, 0xC5, 0x00, 0x80, 0x5F, 0xC1, 0x27, 0x0E}};

namespace {

using namespace zuvo::sim;

// Reference counting shared by the three classes: each is deleted with its
// last reference.
template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The new count is taken once into a local, because after the delete, or after another
        // thread's Release, m_refs may no longer be read.
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;
    // On success the caller owns one more reference and must release it; an interface that is not
    // supported leaves a null pointer behind.
    HRESULT Answer(REFIID iid, const IID& own, void** object) {
        if (!object) return E_POINTER;
        if (iid == own || iid == IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Starts at 1 for the creator, so a new object can be handed out without a further AddRef.
    std::atomic<ULONG> m_refs{1};
};

// The caller frees the copy with CoTaskMemFree. One extra WCHAR holds the terminator: three
// characters take 8 bytes.
LPWSTR TaskString(const std::u16string& s) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
    if (!out) return nullptr;
    std::memcpy(out, s.data(), s.size() * sizeof(WCHAR));
    out[s.size()] = 0;
    return out;
}

NETCON_STATUS StatusOf(const Adapter& a) {
    // Tested first, so a disabled adapter is disconnected whatever its link state says.
    if (!a.enabled) return NCS_DISCONNECTED;
    // For Wi-Fi the state decides and the connected flag is ignored: state 2 already counts as up,
    // state 1 gives NCS_MEDIA_DISCONNECTED.
    bool up = a.kind == "wifi" ? a.state >= 2 : a.connected;
    return up ? NCS_CONNECTED : NCS_MEDIA_DISCONNECTED;
}

// One adapter's connection, named by the adapter's GUID text.
class Connection final : public RefCounted<INetConnection> {
public:
    explicit Connection(std::string guid) : m_guid(std::move(guid)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_INetConnection, object); }

    HRESULT Connect() override {
        // Faults are checked before the model is touched, so an injected failure leaves the
        // adapter as it was.
        if (uint32_t err = InjectedFault("INetConnection::Connect", m_guid)) return HRESULT_FROM_WIN32(err);
        return SetEnabled(true);
    }
    HRESULT Disconnect() override {
        if (uint32_t err = InjectedFault("INetConnection::Disconnect", m_guid)) return HRESULT_FROM_WIN32(err);
        return SetEnabled(false);
    }

    HRESULT GetProperties(NETCON_PROPERTIES** properties) override {
        if (!properties) return E_POINTER;
        *properties = nullptr;
        if (uint32_t err = InjectedFault("INetConnection::GetProperties", m_guid)) return HRESULT_FROM_WIN32(err);
        auto m = Snapshot();
        // Points into m, which therefore has to stay alive until the properties are filled in.
        const Adapter* a = nullptr;
        for (auto& x : m->adapters)
            if (x.guid == m_guid) a = &x;
        if (!a) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        auto* p = static_cast<NETCON_PROPERTIES*>(CoTaskMemAlloc(sizeof(NETCON_PROPERTIES)));
        if (!p) return E_OUTOFMEMORY;
        // Cleared so that members not set below read as zero.
        std::memset(p, 0, sizeof *p);
        ParseGuid(a->guid, p->guidId);
        p->pszwName = TaskString(a->kind == "wifi" ? u"Wireless Network Connection" : u"Local Area Connection");
        p->pszwDeviceName = TaskString(zuvo::text::Widen(a->description));
        // Either string may have failed. CoTaskMemFree accepts null, so one path releases whatever
        // was allocated, and the caller's pointer stays null.
        if (!p->pszwName || !p->pszwDeviceName) {
            CoTaskMemFree(p->pszwName);
            CoTaskMemFree(p->pszwDeviceName);
            CoTaskMemFree(p);
            return E_OUTOFMEMORY;
        }
        p->Status = StatusOf(*a);
        p->MediaType = NCM_LAN;
        *properties = p;
        return S_OK;
    }

private:
    HRESULT SetEnabled(bool enable) {
        // Two flags keep the outcomes apart: no such adapter is an error, while an adapter for
        // which EnableAdapter reports no change gives S_OK with no record written.
        bool found = false, changed = false;
        bool written = Update([&](Model& m) {
            Adapter* a = FindAdapter(m, m_guid);
            if (!a) return false;
            found = true;
            return changed = EnableAdapter(m, *a, enable);
        });
        if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        // Update also returns false when the lambda changed nothing, so its result counts as a
        // failure only after a real change.
        if (changed && !written) return E_FAIL;
        // The driver's record follows the adapter's state.
        if (changed) {
            // A new snapshot is needed here to see the adapter as it is after the update.
            auto m = Snapshot();
            for (auto& a : m->adapters)
                if (a.guid == m_guid && a.kind == "wifi") WriteAdapterRecord(a);
        }
        return S_OK;
    }

    std::string m_guid;
};

// Walks a list of GUIDs fixed at creation; adapters added later do not appear in it.
class Enumerator final : public RefCounted<IEnumNetConnection> {
public:
    explicit Enumerator(std::vector<std::string> guids) : m_guids(std::move(guids)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IEnumNetConnection, object); }

    HRESULT Next(ULONG count, INetConnection** items, ULONG* fetched) override {
        // Only a request for exactly one item may omit fetched, since S_OK or S_FALSE then already
        // tells whether it was delivered.
        if (!items || (count != 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && m_next < m_guids.size()) items[n++] = new Connection(m_guids[m_next++]);
        if (fetched) *fetched = n;
        // With 3 left and count 5, three items are stored, fetched is 3 and the result is S_FALSE.
        // Each item carries a reference the caller must release.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // Cannot wrap, because m_next never passes the end: skipping 5 with 2 left stops at the
        // end and returns S_FALSE.
        size_t left = m_guids.size() - m_next;
        m_next += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_next = 0;
        return S_OK;
    }

private:
    std::vector<std::string> m_guids;
    size_t m_next = 0;
};

class Manager final : public RefCounted<INetConnectionManager> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return Answer(iid, IID_INetConnectionManager, object);
    }
    // The flags are ignored: every adapter of the model is listed, disabled ones too.
    HRESULT EnumConnections(NETCONMGR_ENUM_FLAGS, IEnumNetConnection** enumerator) override {
        if (!enumerator) return E_POINTER;
        if (uint32_t err = InjectedFault("INetConnectionManager::EnumConnections")) return HRESULT_FROM_WIN32(err);
        std::vector<std::string> guids;
        // Held for the loop: the cache may let go of its model meanwhile.
        const auto model = Snapshot();
        for (auto& a : model->adapters) guids.push_back(a.guid);
        *enumerator = new Enumerator(std::move(guids));
        return S_OK;
    }
};

// The manager is a class of the simulated operating system, present in
// every process that links the machine.
const bool g_registered = [] {
    zuvo::com::RegisterSystemClass(CLSID_ConnectionManager, [](REFIID iid, void** object) {
        auto* m = new Manager;
        HRESULT hr = m->QueryInterface(iid, object);
        // Drops the creator's reference. After a successful query the caller's reference remains;
        // after a failed one this deletes the manager.
        m->Release();
        return hr;
    });
    return true;
}();

}  // namespace

namespace zuvo::netcon {

// On success the caller owns the connection's only reference. On any failure past the first check,
// *connection is null.
HRESULT FindConnectionByPnpInstanceId(const WCHAR* id, INetConnection** connection) {
    if (!connection) return E_POINTER;
    *connection = nullptr;
    if (!id) return E_INVALIDARG;
    const auto model = Snapshot();
    const Adapter* a = FindAdapterByPnp(*model, zuvo::text::ToUtf8(id));
    if (!a) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *connection = new Connection(a->guid);
    return S_OK;
}

}  // namespace zuvo::netcon
