// AdapCtrlUtil: the adapter utility the installer's repair starts.
//
//   AdapCtrlUtil Indirect disable <PnP instance id>
//   AdapCtrlUtil Indirect enable <PnP instance id>
//
// Disables or enables the adapter with that Plug and Play instance id
// through Network Connections. Exit codes: 0 done, 1 no adapter has that id,
// 2 a wrong command line, 3 Network Connections refused the change.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/NetConnections.h"
#include "platform/Text.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(
            "usage: AdapCtrlUtil Indirect disable|enable <PnP instance id>\n"
            "Disables or enables the adapter with that instance id through Network Connections.\n",
            stdout);
        return 0;
    }
    if (argc != 4 || std::strcmp(argv[1], "Indirect") != 0 ||
        (std::strcmp(argv[2], "disable") != 0 && std::strcmp(argv[2], "enable") != 0)) {
        std::fputs("usage: AdapCtrlUtil Indirect disable|enable <PnP instance id>\n", stderr);
        return 2;
    }
    const bool enable = std::strcmp(argv[2], "enable") == 0;
    const std::u16string id = zuvo::text::FromUtf8(argv[3]);
    INetConnection* connection = nullptr;
    HRESULT hr = zuvo::netcon::FindConnectionByPnpInstanceId(id.c_str(), &connection);
    if (FAILED(hr)) {
        std::fprintf(stderr, "AdapCtrlUtil: no adapter has the instance id %s\n", argv[3]);
        return 1;
    }
    hr = enable ? connection->Connect() : connection->Disconnect();
    connection->Release();
    if (FAILED(hr)) {
        std::fprintf(stderr, "AdapCtrlUtil: %s failed (0x%08x)\n", argv[2], static_cast<unsigned>(hr));
        return 3;
    }
    return 0;
}
