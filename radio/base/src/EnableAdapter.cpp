// Enabling and disabling the Wi-Fi adapter through the system's network
// connections: the adapter's connection is asked to connect or disconnect.
#include "CWiFiInterface.h"
#include "platform/Com.h"
#include "platform/NetConnections.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {
constexpr unsigned FILE_ID = 384;
}
#include "RadioTrace.h"

namespace {

constexpr unsigned MSG_NO_MANAGER = 3860;
constexpr unsigned MSG_NO_ENUMERATION = 3861;
constexpr unsigned MSG_REQUEST = 3862;
constexpr unsigned MSG_STATUS = 3863;

// Characters of a braced GUID text with its terminator.
constexpr int GUID_TEXT_CHARS = 39;

// Reads the connection's status; -1 when its properties cannot be read. The
// properties block and its strings come from the task allocator.
int StatusOf(INetConnection* connection, GUID* guid = nullptr) {
    NETCON_PROPERTIES* properties = nullptr;
    if (FAILED(connection->GetProperties(&properties)) || !properties) return -1;
    int status = properties->Status;
    if (guid) *guid = properties->guidId;
    CoTaskMemFree(properties->pszwName);
    CoTaskMemFree(properties->pszwDeviceName);
    CoTaskMemFree(properties);
    return status;
}

}  // namespace

bool CWiFiInterface::EnableAdapter(bool enable) {
    // The calling thread may not be the one that made this object: COM is
    // made ready here too (a thread already set up keeps its model).
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INetConnectionManager* manager = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ConnectionManager, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_NO_CODE_DOWNLOAD,
                                  IID_INetConnectionManager, reinterpret_cast<void**>(&manager));
    if (FAILED(hr) || !manager) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_MANAGER, "%lx|", static_cast<DWORD>(hr));
        if (SUCCEEDED(init)) CoUninitialize();
        return false;
    }
    IEnumNetConnection* connections = nullptr;
    hr = manager->EnumConnections(NCME_DEFAULT, &connections);
    if (FAILED(hr) || !connections) {
        // Without the list no connection is touched, and the adapter was
        // neither enabled nor disabled: a failure.
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_ENUMERATION, "%lx|", static_cast<DWORD>(hr));
        manager->Release();
        if (SUCCEEDED(init)) CoUninitialize();
        return false;
    }
    INetConnection* connection = nullptr;
    ULONG fetched = 0;
    while (SUCCEEDED(connections->Next(1, &connection, &fetched)) && fetched == 1 && connection) {
        GUID guid = {};
        int status = StatusOf(connection, &guid);
        WCHAR guidText[GUID_TEXT_CHARS] = {};
        bool match = false;
        if (status >= 0 && StringFromGUID2(guid, guidText, GUID_TEXT_CHARS) > 0)
            match = m_wideGuid ? zuvo::text::EqualsNoCase(guidText, m_wideGuid) : IsWirelessAdapter(guidText);
        if (match) {
            HRESULT request = S_OK;
            if (enable && status != NCS_CONNECTED) request = connection->Connect();
            else if (!enable && status != NCS_DISCONNECTED) request = connection->Disconnect();
            RB_TRACE(LOG_LEVEL_TRACE, MSG_REQUEST, "%d|%d|%lx|", enable ? 1 : 0, status, static_cast<DWORD>(request));
            // The adapter takes its time to settle; its status is traced
            // for the whole period whatever it reaches.
            for (unsigned i = 0; i < m_statusTraceCount; ++i) {
                RB_TRACE(LOG_LEVEL_TRACE, MSG_STATUS, "%u|%d|", i, StatusOf(connection));
                Sleep(m_statusTraceIntervalMs);
            }
        }
        connection->Release();
        connection = nullptr;
    }
    connections->Release();
    manager->Release();
    if (SUCCEEDED(init)) CoUninitialize();
    return true;
}
