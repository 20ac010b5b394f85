#include "CCMPConnect.h"

#include <new>
#include <string>

#include "CHessianUtilities.h"
#include "CMacAddr.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "NGlobalUtils.h"
#include "ZuvoClFill.h"
#include "platform/FileApi.h"
#include "platform/Format.h"
#include "platform/Sync.h"
#include "platform/Time.h"
#include "zuvo/cl/ReqConnect.h"
#include "zuvo/cl/ResConnectV2.h"

using zuvo_data_layer::CHessianUtilities;

namespace zuvo_protocol {

namespace {

constexpr WCHAR kDumpFileName[] = u"CCMP Connect response.txt";

// An update "flags" value above this is not a kind the client knows: no update.
constexpr uint8_t kLastUpdateKind = 3;

// The dump's own form of a received text: one byte per unit, its low byte.
void AppendLowBytes(std::string& out, const CZuvoHesString& text) {
    const WCHAR* units = text.GetData();
    for (uint32_t i = 0; i < text.GetCount(); ++i) out += static_cast<char>(units[i] & 0xFF);
}

void AppendLine(std::string& out, const char* label, const CZuvoHesString& text) {
    out += label;
    AppendLowBytes(out, text);
    out += '\n';
}

// The body bytes as the site item holds them (each sign-extended to a unit),
// then written as their low bytes: the bytes as received.
void AppendLine(std::string& out, const char* label, const CZuvoHesBinary& bytes) {
    out += label;
    if (bytes.GetCount() > 0) out.append(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetCount());
    out += '\n';
}

}  // namespace

const char* const CCMPConnect::m_spszMethodName = "zuvoClConnectV2";

CCMPConnect::CCMPConnect()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqConnect(), new (std::nothrow) zuvo::cl::ResConnectV2()) {}

CCMPConnect::~CCMPConnect() = default;

const char* CCMPConnect::GetMethodName() const { return m_spszMethodName; }

bool CCMPConnect::PrepareRequestBody(int clientVersion, int64_t flags, const unsigned char (&ssid)[32],
                                     const CMacAddr& bssid) {
    auto* request = static_cast<zuvo::cl::ReqConnect*>(m_pRequest);
    if (request == nullptr) return false;
    const unsigned char(&address)[6] = bssid;
    bool ok = fill::SetPresentEmpty(request->cellOperator);
    request->dataChannelMask.Set(0);
    ok = request->bssid.Set(address, sizeof(address)) == ZUVO_HES_OK && ok;
    ok = request->ssid.Set(ssid, sizeof(ssid)) == ZUVO_HES_OK && ok;
    request->flags.Set(flags);
    request->zuvoVer.Set(NGlobalUtils::converVersionTo64bit(clientVersion));
    return ok;
}

bool CCMPConnect::PrepareRequestBodyOsInfo(int osMaj, int osMin, int osSp, int osBuild, int osRev, int language,
                                           const char* osEdit) {
    auto* request = static_cast<zuvo::cl::ReqConnect*>(m_pRequest);
    if (request == nullptr) return false;
    return fill::SetOsInfo(request->osInfo, osMaj, osMin, osSp, osBuild, osRev, language, osEdit);
}

bool CCMPConnect::IsResponseOk(int& status, std::u16string& description) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return false;
    status = response->status.Get();
    if (status == 0) return true;
    CHessianUtilities::convertToWstring(response->description, description);
    return false;
}

bool CCMPConnect::GetNetworkParameters(int& pktRetry, int& pktTimeout, int& tplgyInterval, int& scanInterval,
                                       int& maxTplgySpots) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return false;
    const zuvo::cl::PcNetwork& network = response->pcNetwork;
    pktRetry = network.pktRetry.Get();
    pktTimeout = network.pktTimeout.Get();
    tplgyInterval = static_cast<int>(network.tplgyInterval.Get());
    scanInterval = static_cast<int>(network.scanInterval.Get());
    maxTplgySpots = network.maxTplgySpots.Get();
    return true;
}

void CCMPConnect::GetPartitionSize(uint32_t& size) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response != nullptr) size = static_cast<uint32_t>(response->maxPartSize.Get());
}

void CCMPConnect::GetLoggingParams(int& fileSize, int64_t& serverTime) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return;
    fileSize = static_cast<int>(response->log.fileSize.Get());
    serverTime = static_cast<int64_t>(response->log.serverTime.Get());
}

void CCMPConnect::GetSpotURLData(bool& forceOpen, std::u16string& url) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return;
    forceOpen = response->forceOpenUrl.Get() != 0;
    CHessianUtilities::convertToWstring(response->apUrl, url);
}

bool CCMPConnect::GetClientSwUpdateData(zuvo_data_layer::SVerUpdateParams& params) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return false;
    const zuvo::cl::Update& update = response->update;
    const uint8_t kind = update.flags.Get();
    params.updateKind = kind <= kLastUpdateKind ? static_cast<int32_t>(kind)
                                                : static_cast<int32_t>(zuvo_data_layer::SVerUpdateParams::kNoUpdate);
    params.port = update.port.Get();
    params.sizeKb = static_cast<int32_t>(update.kbytes.Get());
    params.version = update.zuvoVer.Get();
    CHessianUtilities::convertToWstring(update.title, params.title);
    CHessianUtilities::convertToWstring(update.descr, params.description);
    CHessianUtilities::convertToWstring(update.host, params.host);
    CHessianUtilities::convertToWstring(update.path, params.path);
    return true;
}

bool CCMPConnect::GetVerificationData(std::vector<zuvo_data_layer::SVerifiedSiteItem>& sites) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return false;
    for (int i = 0; i < response->verSite.GetCount(); ++i) {
        const zuvo::cl::VerSite* site = response->verSite.GetAt(i);
        zuvo_data_layer::SVerifiedSiteItem item;
        CHessianUtilities::convertToWstring(site->name, item.name);
        CHessianUtilities::convertToWstring(site->url, item.host);
        CHessianUtilities::convertToWstring(site->path, item.path);
        CHessianUtilities::convertToWstring(site->hdrName, item.headerName);
        CHessianUtilities::convertToWstring(site->hdrValue, item.headerValue);
        CHessianUtilities::convertBinaryToWstring(site->body, item.body);
        sites.push_back(item);
    }
    return true;
}

void CCMPConnect::DumpResponse() {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return;

    // Built with "\n" and written as a text-mode stream writes: every line
    // feed becomes CR LF, those inside received texts too.
    std::string text;
    text += "==================================\n";
    text += "CCMP Connect Response V2 Dump file\n";
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    text += ZuvoStrFormatA("%02hu/%02hu/%04hu %02hu:%02hu:%02hu UTC\n", now.wDay, now.wMonth, now.wYear, now.wHour,
                           now.wMinute, now.wSecond);

    const zuvo::cl::Header& header = response->header;
    text += "Response header\n";
    text += ZuvoStrFormatA("CNC:     %d\n", header.cnc.Get());
    text += ZuvoStrFormatA("CNU:     %d\n", header.cnu.Get());
    text += ZuvoStrFormatA("CNR:     %I64d\n", header.cnr.Get());
    text += ZuvoStrFormatA("Session: %d\n", header.session.Get());
    text += ZuvoStrFormatA("OS:      %d\n\n", header.os.Get());

    text += "Response body\n";
    const zuvo::cl::PcNetwork& network = response->pcNetwork;
    text += "Network parameters\n";
    text += ZuvoStrFormatA("Packet Retry:       %u\n", static_cast<unsigned>(network.pktRetry.Get()));
    text += ZuvoStrFormatA("Packet Timeout:     %u\n", static_cast<unsigned>(network.pktTimeout.Get()));
    text += ZuvoStrFormatA("Topology Interval:  %u\n", network.tplgyInterval.Get());
    text += ZuvoStrFormatA("Scan Interval:      %u\n", network.scanInterval.Get());
    text += ZuvoStrFormatA("Max topology spots: %u\n\n", static_cast<unsigned>(network.maxTplgySpots.Get()));

    text += "Site verification data\n";
    text += ZuvoStrFormatA("Count: %d\n", response->verSite.GetCount());
    for (int i = 0; i < response->verSite.GetCount(); ++i) {
        const zuvo::cl::VerSite* site = response->verSite.GetAt(i);
        text += ZuvoStrFormatA("Index: %d\n", i);
        AppendLine(text, "Name:  ", site->name);
        AppendLine(text, "URL:   ", site->url);
        AppendLine(text, "Path:  ", site->path);
        AppendLine(text, "Header Name:  ", site->hdrName);
        AppendLine(text, "Header Value: ", site->hdrValue);
        AppendLine(text, "Body:  ", site->body);
    }
    text += "\n\n";

    const zuvo::cl::Update& update = response->update;
    text += "Version Update data\n";
    AppendLine(text, "Title:       ", update.title);
    AppendLine(text, "Description: ", update.descr);
    AppendLine(text, "Host:        ", update.host);
    AppendLine(text, "Path:        ", update.path);
    text += ZuvoStrFormatA("Flags:       %u\n", static_cast<unsigned>(update.flags.Get()));
    text += ZuvoStrFormatA("Port:        %u\n", static_cast<unsigned>(update.port.Get()));
    text += ZuvoStrFormatA("Size (KB):   %u\n", update.kbytes.Get());
    text += ZuvoStrFormatA("Version:     %I64u\n\n", update.zuvoVer.Get());

    text += "Rest of parameters\n";
    text += ZuvoStrFormatA("Max partition size: %d\n", response->maxPartSize.Get());
    text += ZuvoStrFormatA("Log file size:      %u\n", response->log.fileSize.Get());
    text += ZuvoStrFormatA("Server time:        %I64u\n\n", response->log.serverTime.Get());

    text += "Spot URL\n";
    text += ZuvoStrFormatA("Force flag: %u\n", static_cast<unsigned>(response->forceOpenUrl.Get()));
    AppendLine(text, "URL:        ", response->apUrl);
    text += "\n";

    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }

    std::u16string path = NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME);
    path += u'\\';
    path += kDumpFileName;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER start = {};
    if (SetFilePointerEx(file, start, nullptr, FILE_END)) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    CloseHandle(file);
}

}  // namespace zuvo_protocol
