// The records the internal operations hand out: the extended access-point
// record and the technician window's report with its access-point rows.
//
// Wide texts of the engine's records are narrowed unit by unit to their low
// 8 bits, as the product's own programs read them; no code page is applied.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CC2AAPReportMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CCommonDBman.h"
#include "CDetectionManager.h"
#include "CPartitionsDatabase.h"
#include "CRuntimeDatabase.h"
#include "SAPInfo.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng::utils {

namespace {

std::string NarrowLow8(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) out.push_back(static_cast<char>(static_cast<unsigned char>(*text & 0xFF)));
    return out;
}

std::string NarrowLow8(const std::u16string& text) { return NarrowLow8(text.c_str()); }

std::string MacText(const SAPInfo& ap) {
    std::string text;
    ap.MacAddress().ToStdString(text);
    return text;
}

// The store's venue categories that have an interface category; the others
// (0, 2, 6, 10, 15, 16, 27 and any unknown number) have none.
EAP_CATEGORY InterfaceCategory(EApCategory stored) {
    static const std::map<int32_t, int32_t> table{{1, 1},   {3, 2},   {4, 3},   {5, 4},   {7, 5},   {8, 6},
                                                  {9, 7},   {11, 8},  {12, 9},  {13, 10}, {14, 11}, {17, 12},
                                                  {18, 13}, {19, 14}, {20, 15}, {21, 16}, {22, 17}, {23, 18},
                                                  {24, 19}, {25, 20}, {26, 21}, {28, 22}, {29, 23}};
    const auto found = table.find(static_cast<int32_t>(stored));
    return found == table.end() ? AP_CATEGORY_NONE : static_cast<EAP_CATEGORY>(found->second);
}

// The five classes of one access point, read in one call.
struct SClasses {
    EApType type = ::AP_TYPE_NONE;
    EApInfo info = ::AP_INFO_NONE;
    EApCategory category = ::AP_CATEGORY_NONE;
    EApLoginType login = ::AP_LOGIN_NONE;
    EApCost cost = ::AP_COST_UNKNOWN;
};

SClasses ClassesOf(const SAPInfo* ap) {
    SClasses c;
    CAPDatabase::GetInstance().GetApCategory(ap, &c.type, &c.info, &c.category, &c.login, &c.cost);
    return c;
}

std::vector<CPartitionInfo> PartitionInfos(const std::vector<CPartitionData>& partitions) {
    std::vector<CPartitionInfo> out;
    out.reserve(partitions.size());
    for (const CPartitionData& p : partitions) {
        CPartitionInfo info;
        info.SetTimestamp(p.GetTimestamp());
        info.SetPid(static_cast<int32_t>(p.GetPid()));
        info.SetSize(static_cast<int32_t>(p.GetSize()));
        out.push_back(info);
    }
    return out;
}

std::string ServerText(EServerType type) {
    return NarrowLow8(CCommonDBman::GetInstance().GetSrvIPAddr(type).ToString().c_str());
}

CTechWinGeneralReport GeneralReport() {
    CTechWinGeneralReport general;
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    general.SetRoamReason(static_cast<int32_t>(runtime.GetLastRoamReason()));
    general.SetRoamTime(static_cast<int32_t>(runtime.GetLastRoamTime()));
    general.SetGateKeeperServer(ServerText(SERVER_DEFAULT));
    general.SetZuvoServer(ServerText(SERVER_COMMUNICATION));
    const CDetectionManager& detection = CDetectionManager::GetInstance();
    general.SetSkipNoInternet(detection.GetSkipNoInternet());
    general.SetInternetStatus(static_cast<int32_t>(detection.GetInternetStatus()));
    CPartitionsDatabase& partitions = CPartitionsDatabase::GetInstance();
    std::vector<CPartitionData> found;
    partitions.GetPartitionsVector(EZuvoApVerified, found);
    general.SetVerifiedPartitionInfoVec(PartitionInfos(found));
    found.clear();
    partitions.GetPartitionsVector(EZuvoApCaptive, found);
    general.SetCaptivePartitionInfoVec(PartitionInfos(found));
    found.clear();
    partitions.GetCategoryPartitionsVector(found);
    general.SetCategoryPartitionInfoVec(PartitionInfos(found));
    general.SetApCacheSize(static_cast<int32_t>(CAPDatabase::GetInstance().GetNumOfApCache()));
    return general;
}

}  // namespace

bool CreateApInfoExt(const SAPInfo* ap, CApInfoExt* out) {
    if (!ap || !out) return false;
    const SClasses c = ClassesOf(ap);
    out->SetBssid(MacText(*ap));
    out->SetSsid(ap->m_topology.GetCNRSSID().GetAsStdString());
    std::u16string provider;
    ap->m_runtime.GetProvider(provider);
    out->SetProvider(provider);
    out->SetPremium(ap->IsPremiumSpot());
    out->SetAdHoc(ap->IsAdHoc());
    const int enc = static_cast<int>(ap->m_topology.GetAPEncryptType());
    out->SetEncType(enc >= 1 && enc <= 4 ? static_cast<EENC_TYPE>(enc) : ENC_TYPE_NONE);
    const int info = static_cast<int>(c.info);
    out->SetApInfo(info >= 1 && info <= 7 ? static_cast<EAP_INFO>(info) : AP_INFO_NONE);
    const int type = static_cast<int>(c.type);
    out->SetApType(type >= 1 && type <= 8 ? static_cast<EAP_TYPE_EXT>(type) : AP_TYPE_EXT_NONE);
    out->SetApCategory(InterfaceCategory(c.category));
    switch (static_cast<int>(c.login)) {
    case 1: out->SetApLoginType(AP_LOGIN_TYPE_ACCEPT_TERMS); break;
    case 2:
    case 3: out->SetApLoginType(AP_LOGIN_TYPE_CREDENTIALS); break;
    default: out->SetApLoginType(AP_LOGIN_TYPE_NONE); break;
    }
    switch (static_cast<int>(c.cost)) {
    case 0: out->SetApCost(AP_COST_FREE); break;
    case 1: out->SetApCost(AP_COST_PAY); break;
    default: out->SetApCost(AP_COST_NONE); break;
    }
    const int group = static_cast<int>(CAPDatabase::GetApGroup(ap));
    out->SetConnectionType(group >= 0 && group <= 2 ? static_cast<ECONNECTION_TYPE>(group)
                                                    : CONNECTION_TYPE_NO_CONNECTION);
    const int state = static_cast<int>(ap->m_runtime.GetAPConState());
    out->SetConnectionStatus(state >= 0 && state <= 5 ? static_cast<ECONNECTION_STATUS>(state)
                                                      : static_cast<ECONNECTION_STATUS>(0));
    out->SetAging(static_cast<int32_t>(ap->m_runtime.GetAging()));
    out->SetCnrId(static_cast<int32_t>(static_cast<uint32_t>(ap->m_topology.GetCNRID() & 0xFFFFFFFFu)));
    out->SetNumOfConnectedUsers(static_cast<int32_t>(ap->m_connectivity.GetNumOfConnectedUsers()));
    out->SetNormalRssi(ap->m_measure.GetNormalRssi());
    out->SetLat(ap->m_location.GetLocationLat());
    out->SetLong(ap->m_location.GetLocationLong());
    out->SetIsWispr(ap->IsWISPrPortal());
    out->SetIsPreferred(ap->m_runtime.GetIsPrefered());
    out->SetHaveProfile(ap->m_runtime.GetHaveProfile());
    return true;
}

bool CreateTechWinApReport(const SAPInfo* ap, CTechWinApReport* out) {
    if (!ap || !out) return false;
    out->SetBssid(MacText(*ap));
    out->SetSsid(ap->m_topology.GetCNRSSID().GetAsStdString());
    out->SetCnrid(static_cast<int32_t>(static_cast<uint32_t>(ap->m_topology.GetCNRID() & 0xFFFFFFFFu)));
    out->SetAccessibility(NarrowLow8(ap->m_topology.AccessibilityToString().c_str()));
    out->SetRssi(static_cast<double>(ap->m_measure.GetNormalRssi()));
    const SAPRuntimeParams& runtime = ap->m_runtime;
    out->SetF1Status(static_cast<int32_t>(runtime.GetF1Status()));
    out->SetF1Success(static_cast<int32_t>(runtime.GetF1Stats().m_successes));
    out->SetF1Total(static_cast<int32_t>(runtime.GetF1Stats().m_attempts));
    out->SetF3Status(static_cast<int32_t>(runtime.GetF3Status()));
    out->SetF3Success(static_cast<int32_t>(runtime.GetF3Stats().m_successes));
    out->SetF3Total(static_cast<int32_t>(runtime.GetF3Stats().m_attempts));
    out->SetEnc(NarrowLow8(ap->m_topology.EncryptionToString().c_str()));
    out->SetAging(static_cast<int32_t>(runtime.GetAging()));
    out->SetIsSelected(runtime.GetIsSelected());
    out->SetRoamIndex(static_cast<int32_t>(runtime.GetRoamIndex()));
    out->SetAutoConnect(runtime.GetIsAutoConnect());
    out->SetLat(ap->m_location.GetLocationLat());
    out->SetLong(ap->m_location.GetLocationLong());
    const SClasses c = ClassesOf(ap);
    out->SetApType(static_cast<int32_t>(c.type));
    out->SetApInfo(static_cast<int32_t>(c.info));
    out->SetApCategory(static_cast<int32_t>(c.category));
    out->SetApLoginType(static_cast<int32_t>(c.login));
    out->SetApCost(static_cast<int32_t>(c.cost));
    return true;
}

bool CreateTechWinReport(std::vector<CC2AMsg*> messages, CTechWinReport* out) {
    std::vector<CTechWinHTTPReport> web;
    std::vector<CTechWinDriverReport> driver;
    std::vector<CTechWinProtocolReport> protocol;
    std::vector<CTechWinServerReport> server;
    std::vector<CTechWinDownloadReport> download;
    std::vector<CTechWinApReport> aps;
    for (CC2AMsg*& message : messages) {
        if (!message) continue;
        switch (message->GetMsgType()) {
        case C2A_HTTPReportMsg: {
            const CHTTPReport& r = static_cast<CC2AHTTPReportMsg*>(message)->m_report;
            CTechWinHTTPReport row;
            row.SetDescription(NarrowLow8(r.GetDescription()));
            row.SetTime(NarrowLow8(r.GetTime()));
            web.push_back(row);
            break;
        }
        case C2A_DownloadMsg: {
            const CDownloadReport& r = static_cast<CC2ADownloadReportMsg*>(message)->m_report;
            CTechWinDownloadReport row;
            row.SetDescription(NarrowLow8(r.GetDescription()));
            row.SetTime(NarrowLow8(r.GetTime()));
            download.push_back(row);
            break;
        }
        case C2A_DrvResReport: {
            const CDrvResReport& r = static_cast<CC2ADrvResReportMsg*>(message)->m_report;
            CTechWinDriverReport row;
            row.SetAoId(static_cast<int32_t>(r.GetAOID()));
            row.SetDetails(NarrowLow8(r.GetDetails().c_str()));
            row.SetSsid(r.GetSSID().GetAsStdString());
            row.SetStatus(static_cast<int32_t>(r.GetStatus()));
            row.SetTime(NarrowLow8(r.GetTime()));
            row.SetReportType(static_cast<int32_t>(r.GetReportType()));
            row.SetAoTime(static_cast<int32_t>(r.GetAOTime()));
            driver.push_back(row);
            break;
        }
        case C2A_ServerResReport: {
            const CServerResReport& r = static_cast<CC2AServerResReportMsg*>(message)->m_report;
            CTechWinServerReport row;
            row.SetData(static_cast<int32_t>(r.GetData()));
            row.SetTime(NarrowLow8(r.GetTime()));
            row.SetReportType(static_cast<int32_t>(r.GetReportType()));
            server.push_back(row);
            break;
        }
        case C2A_CCMPReport: {
            const CProtocolReport& r = static_cast<CC2ACCMPReportMsg*>(message)->m_report;
            CTechWinProtocolReport row;
            row.SetResult(static_cast<int32_t>(r.GetResult()));
            row.SetReceivedCookie(NarrowLow8(r.GetReceivedSetCookie().c_str()));
            row.SetTime(NarrowLow8(r.GetTime()));
            row.SetId(static_cast<int32_t>(r.GetID()));
            row.SetExpectedLen(static_cast<int32_t>(r.GetExpectedLen()));
            row.SetDataSize(static_cast<int32_t>(r.GetDataSize()));
            row.SetReportType(static_cast<int32_t>(r.GetState()));
            row.SetBootTime(static_cast<int32_t>(r.GetBootTime()));
            protocol.push_back(row);
            break;
        }
        case C2A_APReport: {
            // The message's own list is older than the knowledge base: the
            // whole current map is listed instead.
            CAPInfoMapLocker locker;
            for (const auto& [bssid, ap] : CAPDatabase::GetInstance().GetAPInfoMap_WithoutLock()) {
                CTechWinApReport row;
                if (CreateTechWinApReport(ap, &row)) aps.push_back(row);
            }
            break;
        }
        default: break;
        }
        delete message;
        message = nullptr;
    }
    if (out) {
        out->SetHttpReportVec(web);
        out->SetDriverReportVec(driver);
        out->SetProtocolReportVec(protocol);
        out->SetServerReportVec(server);
        out->SetDownloadReportVec(download);
        out->SetApReportVec(aps);
        out->SetGeneralReport(GeneralReport());
    }
    return true;
}

}  // namespace zuvo::zuvoeng::utils
