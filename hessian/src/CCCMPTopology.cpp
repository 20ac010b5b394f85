/*
 * Fills the topology request and reads its reply, working on the two records that the constructor
 * hands to CCMPMessage. Access points are built one at a time: ResetApElement starts an element,
 * the SetElement methods fill its parts, and AddApElement moves it into the request's list. A flag
 * tells whether the element still belongs to this object or already to the list, and all cleanup
 * depends on it. On the reply side ReadResponse comes first, then GetNextElement steps a cursor
 * through the access points, and the GetElement methods read the one under it. Without a current
 * element the setters do nothing and the getters return false.
 */
#include "CCCMPTopology.h"

#include <new>

#include "CHessianUtilities.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "zuvo/cl/ReqTopology.h"
#include "zuvo/cl/ResTopology.h"

using zuvo_data_layer::CHessianUtilities;

namespace zuvo_protocol {

namespace {

// Request texts: an empty one goes out as null.
void SetText(CZuvoHesString& value, const std::u16string& text) {
    CHessianUtilities::fromWStringToHessian(text, value, true);
}

// Reply texts: a caller's text is replaced only by a non-empty one.
void GetText(const CZuvoHesString& value, std::u16string& text) { CHessianUtilities::convertToWstring(value, text); }

}  // namespace

const char* const CCCMPTopology::m_spszMethodName = "zuvoClTopology";

// Either allocation may yield null, which is why the methods below test the record before using
// it.
CCCMPTopology::CCCMPTopology()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqTopology(), new (std::nothrow) zuvo::cl::ResTopology()) {}

// Frees only an element that was started but never added. An added one belongs to the request's
// list, and deleting it here would free it twice; a null pointer is harmless to delete.
CCCMPTopology::~CCCMPTopology() {
    if (!m_bCurrentRequestAppended) delete m_pCurrentRequestElement;
}

const char* CCCMPTopology::GetMethodName() const { return m_spszMethodName; }

// Afterwards the element getters return false until GetNextElement has found an element, even if
// the read itself failed.
bool CCCMPTopology::ReadResponse(const char* data, uint32_t length) {
    // Reading clears the reply's list: the element under the cursor goes with it.
    m_pCurrentResponseElement = nullptr;
    return CCMPMessage::ReadResponse(data, length);
}

// Accepts every reply and leaves both arguments untouched, because ResTopology has no status
// member. The verdict lies in the header's session, so callers need ClientNeedsToReLogin and
// ClientNeedsToResendTopology as well.
bool CCCMPTopology::IsResponseOk(int&, std::u16string&) { return true; }

// --- request

void CCCMPTopology::SetLan(int lan) {
    auto* request = static_cast<zuvo::cl::ReqTopology*>(m_pRequest);
    // The flag travels as a signed byte, so the argument has to lie within -128 to 127 to arrive
    // unchanged.
    if (request != nullptr) request->generalReq.isLan.Set(static_cast<int8_t>(lan));
}

void CCCMPTopology::SetCommCacheError(const std::u16string& error) {
    auto* request = static_cast<zuvo::cl::ReqTopology*>(m_pRequest);
    if (request != nullptr) SetText(request->commCacheReq.error, error);
}

// Adds one partition entry to the request, independently of the current access point element.
// False means that nothing was added: no request record, no memory, a name that could not be
// converted, or a refusal by the list.
bool CCCMPTopology::AddRequestPartitionElement(const std::u16string& pidName, uint64_t timeStamp,
                                               uint32_t errIndication) {
    auto* request = static_cast<zuvo::cl::ReqTopology*>(m_pRequest);
    if (request == nullptr) return false;
    auto* partition = new (std::nothrow) zuvo::cl::ReqPartition();
    if (partition == nullptr) return false;
    bool ok = CHessianUtilities::fromWStringToHessian(pidName, partition->pidName, true);
    // The record's field is signed; a time stamp of 2^63 or more goes out as a negative number
    // with the same bits.
    partition->timeStamp.Set(static_cast<int64_t>(timeStamp));
    partition->errIndication.Set(errIndication);
    // Add is not even tried after a failed conversion. On success the list owns the entry; on
    // either failure it is still owned here and must be deleted.
    if (ok && request->commCacheReq.partitionElemReq.Add(partition) == ZUVO_HES_OK) return true;
    delete partition;
    return false;
}

// Starts a new element and drops one that was filled but not added. Call it before the first
// setter and again for each further access point: after AddApElement the pointer still refers to
// the element in the list, so setters without a reset would change that one.
bool CCCMPTopology::ResetApElement() {
    if (!m_bCurrentRequestAppended) delete m_pCurrentRequestElement;
    // Cleared only after the test above has used the old value. From here on the new element
    // belongs to this object, and the destructor frees it unless it is added. If the allocation
    // fails the pointer is null, so the setters do nothing and AddApElement returns false.
    m_bCurrentRequestAppended = false;
    m_pCurrentRequestElement = new (std::nothrow) zuvo::cl::ApReq();
    return m_pCurrentRequestElement != nullptr;
}

void CCCMPTopology::SetElementScanReqInfo(int64_t cnrId, const CMacAddr& bssid, const CSsid& ssid, int apType,
                                          int encType, int16_t rssi) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::ScanReqInfo& scan = m_pCurrentRequestElement->scanReq;
    scan.SetNull(false);
    scan.cnrId.Set(cnrId);
    // Binding to an array reference keeps the length in the type, so sizeof gives 6 here and 32
    // for the name below; with a plain pointer it would give the pointer's size.
    const unsigned char(&address)[6] = bssid;
    scan.bssid.Set(address, sizeof(address));
    const unsigned char(&name)[32] = ssid;
    // All 32 bytes of the buffer are sent whatever the length of the name, so the receiver gets no
    // separate length.
    scan.ssid.Set(name, sizeof(name));
    // Band and encryption type are narrowed to signed bytes, so both arguments must lie within
    // -128 to 127.
    scan.apType.Set(static_cast<int8_t>(apType));
    scan.encType.Set(static_cast<int8_t>(encType));
    scan.rssi.Set(rssi);
}

void CCCMPTopology::SetElementConnectReqInfo(bool isConnected, int16_t accessibility, const std::u16string& dns,
                                             const std::u16string& clientIpAddr) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::ConnectivityReq& connectivity = m_pCurrentRequestElement->connectivityReq;
    // The part has to be marked present as well as filled; the same step opens each of the other
    // part setters.
    connectivity.SetNull(false);
    connectivity.isConnected.Set(isConnected ? 1 : 0);
    connectivity.accessibility.Set(accessibility);
    SetText(connectivity.dns, dns);
    SetText(connectivity.clientIpAddr, clientIpAddr);
}

void CCCMPTopology::SetElementCaptiveInfo(zuvo::enumarations::eServiceType serviceType,
                                          zuvo::enumarations::eCaptiveLoginType loginType,
                                          zuvo::enumarations::eCaptivePayType payType,
                                          zuvo::enumarations::eCaptiveProtocolType protocolType,
                                          const std::u16string& redirectlinkDomain,
                                          const std::u16string& redirectlinkParam) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::CaptiveReq& captive = m_pCurrentRequestElement->captiveReq;
    captive.SetNull(false);
    // Only the service type is narrowed to a byte; the other three kinds go into 32-bit fields.
    captive.serviceType.Set(static_cast<int8_t>(serviceType));
    captive.loginType.Set(loginType);
    captive.payType.Set(payType);
    captive.protocolType.Set(protocolType);
    SetText(captive.redirectlinkDomain, redirectlinkDomain);
    SetText(captive.redirectlinkParam, redirectlinkParam);
}

void CCCMPTopology::SetElementWisprInfo(const std::u16string& networkId, const std::u16string& locName,
                                        const std::u16string& loginUrl, const std::u16string& abortLoginUrl, int proxy,
                                        const std::u16string& logOffUrl) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::WispInfoReq& wispr = m_pCurrentRequestElement->wispInfoReq;
    wispr.SetNull(false);
    SetText(wispr.networkId, networkId);
    SetText(wispr.locName, locName);
    SetText(wispr.loginUrl, loginUrl);
    SetText(wispr.abortLoginUrl, abortLoginUrl);
    // Replaces the -1 that the WispInfoReq constructor put there, so passing -1 is the same as
    // leaving the proxy unset.
    wispr.proxy.Set(proxy);
    SetText(wispr.logOffUrl, logOffUrl);
}

// The numbers are stored as given: neither the flag and type nor the range of the coordinates is
// checked.
void CCCMPTopology::SetElementLocationInfo(int mapErrorFlag, int mapType, double lat, double longt) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::LocationReq& location = m_pCurrentRequestElement->locationReq;
    location.SetNull(false);
    location.mapErrorFlag.Set(mapErrorFlag);
    location.mapType.Set(mapType);
    location.lat.Set(lat);
    location.longt.Set(longt);
}

void CCCMPTopology::SetElementPublicInfo(int infoType, const std::u16string& title, const std::u16string& category,
                                         const std::u16string& description) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::PublicInfoReq& info = m_pCurrentRequestElement->publicInfoReq;
    info.SetNull(false);
    info.infoType.Set(infoType);
    SetText(info.title, title);
    SetText(info.category, category);
    SetText(info.description, description);
}

void CCCMPTopology::SetElementAddressInfo(const std::u16string& country, const std::u16string& state,
                                          const std::u16string& city, const std::u16string& address) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::AddressReq& postal = m_pCurrentRequestElement->addressReq;
    postal.SetNull(false);
    SetText(postal.country, country);
    SetText(postal.state, state);
    SetText(postal.city, city);
    SetText(postal.address, address);
}

void CCCMPTopology::SetElementGeneralInfo(const std::u16string& organization) {
    if (m_pCurrentRequestElement == nullptr) return;
    zuvo::cl::GeneralInfoReq& general = m_pCurrentRequestElement->generalInfoReq;
    general.SetNull(false);
    SetText(general.organization, organization);
}

// Hands the current element to the request's list, which keeps the order of the calls. It returns
// false without a request or an element, and also on a second call for the same element;
// ResetApElement must come before the next one.
bool CCCMPTopology::AddApElement() {
    auto* request = static_cast<zuvo::cl::ReqTopology*>(m_pRequest);
    if (request == nullptr || m_pCurrentRequestElement == nullptr) return false;
    // Once in the list the element belongs to it; a second append would
    // hand the list one element twice.
    if (m_bCurrentRequestAppended) return false;
    if (request->apList.Add(m_pCurrentRequestElement) != ZUVO_HES_OK) {
        // A refused element is still owned here. Setting the pointer to null after the delete
        // keeps the destructor and ResetApElement from freeing it again, since the flag is still
        // false.
        delete m_pCurrentRequestElement;
        m_pCurrentRequestElement = nullptr;
        return false;
    }
    m_bCurrentRequestAppended = true;
    return true;
}

// --- reply

bool CCCMPTopology::ClientNeedsToReLogin() {
    const auto* response = static_cast<const zuvo::cl::ResTopology*>(m_pResponse);
    return response != nullptr && response->header.session.Get() == sm_loginAgain;
}

bool CCCMPTopology::ClientNeedsToResendTopology() {
    const auto* response = static_cast<const zuvo::cl::ResTopology*>(m_pResponse);
    return response != nullptr && response->header.session.Get() == sm_resendTopology;
}

// Gives 0 without a reply record, which a caller cannot tell from a limit of 0 sent by the server.
int CCCMPTopology::GetMaximumPartitions() {
    const auto* response = static_cast<const zuvo::cl::ResTopology*>(m_pResponse);
    return response != nullptr ? response->communityCacheRes.maxPartitions.Get() : 0;
}

// Accepts a name of at least three characters that starts with one of the listed letters and an
// underscore: "c_1" and "V_20" pass, while "c_" is too short and "x_12" has the wrong letter. What
// follows the underscore is not looked at.
bool CCCMPTopology::ValidateResultFileName(const std::u16string& name) {
    static constexpr char16_t kKinds[] = u"cCpPvV";
    // The length is tested first, so that reading the second character stays within the text.
    if (name.size() < 3 || name[1] != u'_') return false;
    for (const char16_t* kind = kKinds; *kind != 0; ++kind)
        if (name[0] == *kind) return true;
    return false;
}

// Appends the files of the reply to the caller's list without clearing it. Entries whose name
// fails ValidateResultFileName are left out, so fewer files may be added than the reply lists.
void CCCMPTopology::GetResultFiles(std::vector<resultFileStruct>& files) {
    const auto* response = static_cast<const zuvo::cl::ResTopology*>(m_pResponse);
    if (response == nullptr) return;
    const CZuvoHesArray<zuvo::cl::ResPartition>& partitions = response->communityCacheRes.partitionElemRes;
    for (int i = 0; i < partitions.GetCount(); ++i) {
        const zuvo::cl::ResPartition* partition = partitions.GetAt(i);
        // Must be new in each round: GetText leaves its target alone when the reply text is empty,
        // so a shared variable would pass on the name or address of the previous entry.
        resultFileStruct file;
        GetText(partition->pidName, file.fileName);
        GetText(partition->url, file.url);
        if (ValidateResultFileName(file.fileName)) files.push_back(file);
    }
}

int CCCMPTopology::GetNumOfApsElements() {
    const auto* response = static_cast<const zuvo::cl::ResTopology*>(m_pResponse);
    return response != nullptr ? response->apList.GetCount() : 0;
}

// Moves to the next access point and must succeed before the element getters can be used. The
// index moves before the element is fetched: with two elements, index 0 becomes 1 and gives the
// second one, the next call goes to 2 and returns false.
bool CCCMPTopology::GetNextElement() {
    const int count = GetNumOfApsElements();
    // A missing reply record also counts as 0 elements, so the record used further down cannot be
    // null.
    if (count == 0) {
        m_pCurrentResponseElement = nullptr;
        return false;
    }
    // Past the end the index stays at the count: further calls stay false.
    if (m_cursorIndex < count) ++m_cursorIndex;
    const auto* response = static_cast<const zuvo::cl::ResTopology*>(m_pResponse);
    m_pCurrentResponseElement = m_cursorIndex < count ? response->apList.GetAt(m_cursorIndex) : nullptr;
    return m_pCurrentResponseElement != nullptr;
}

// Without a current element the caller's variable keeps its value; the other element getters
// behave the same.
bool CCCMPTopology::GetElementCheckCategory(int& checkCategory) {
    if (m_pCurrentResponseElement == nullptr) return false;
    checkCategory = m_pCurrentResponseElement->checkCategory.Get();
    return true;
}

// The number and the quality are already written when the address turns out to be unusable. After
// false they may therefore hold values of the current element, or be untouched if there was none.
bool CCCMPTopology::GetElementScanInfo(uint64_t& cnrId, CMacAddr& bssid, int& systemQuality) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::ScanResInfo& scan = m_pCurrentResponseElement->scanRes;
    cnrId = static_cast<uint64_t>(scan.cnrId.Get());
    systemQuality = scan.systemQuality.Get();
    // An address that is null or has a wrong length is not passed on to assign.
    if (scan.bssid.GetCount() != 6) return false;
    return bssid.assign(reinterpret_cast<const char*>(scan.bssid.GetData()), scan.bssid.GetCount());
}

// Numbers are always overwritten, but a text that is empty in the reply leaves the caller's string
// as it was. Use fresh strings for each element, or values of the previous access point stay
// behind; this holds for every getter below that returns texts.
bool CCCMPTopology::GetElementConnectInfo(int& accessibility, std::u16string& dns, std::u16string& clientIpAddr,
                                          int& wifiDevConnected, int& connectTimeIp, int& connectTimeInet,
                                          int& connectedUsers, int& bw, uint64_t& freshness) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::ConnectivityRes& connectivity = m_pCurrentResponseElement->connectivityRes;
    accessibility = connectivity.accessibility.Get();
    GetText(connectivity.dns, dns);
    GetText(connectivity.clientIpAddr, clientIpAddr);
    wifiDevConnected = connectivity.wifiDevConnected.Get();
    connectTimeIp = connectivity.connectTimeIp.Get();
    connectTimeInet = connectivity.connectTimeInet.Get();
    connectedUsers = connectivity.connectedUsers.Get();
    bw = connectivity.bw.Get();
    freshness = static_cast<uint64_t>(connectivity.freshness.Get());
    return true;
}

// The four kinds come back as plain integers, not converted to the enumerations that
// SetElementCaptiveInfo takes, so an unknown number reaches the caller unchanged.
bool CCCMPTopology::GetElementCaptiveInfo(int& serviceType, int& loginType, int& payType, int& protocolType) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::ApCaptiveRes& captive = m_pCurrentResponseElement->captiveRes;
    serviceType = captive.serviceType.Get();
    loginType = captive.loginType.Get();
    payType = captive.payType.Get();
    protocolType = captive.protocolType.Get();
    return true;
}

// True means only that there is a current element; the network id may still have been empty and
// the caller's string unchanged.
bool CCCMPTopology::GetElementWisprInfo(std::u16string& networkId) {
    if (m_pCurrentResponseElement == nullptr) return false;
    GetText(m_pCurrentResponseElement->wispInfoRes.networkId, networkId);
    return true;
}

// Coordinates come first here, whereas SetElementLocationInfo takes the map type before them.
bool CCCMPTopology::GetElementApLocation(double& lat, double& longt, int& mapType, int& mapperCnu) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::LocationRes& location = m_pCurrentResponseElement->locationRes;
    lat = location.lat.Get();
    longt = location.longt.Get();
    mapType = location.mapType.Get();
    mapperCnu = location.mapperCnu.Get();
    return true;
}

// The category is a number in the reply, although SetElementPublicInfo sends it as a text.
bool CCCMPTopology::GetElementApPublicInfo(int& category, std::u16string& name, std::u16string& description) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::PublicInfoRes& info = m_pCurrentResponseElement->publicInfo;
    category = info.category.Get();
    GetText(info.name, name);
    GetText(info.description, description);
    return true;
}

bool CCCMPTopology::GetElementAddress(std::u16string& country, std::u16string& state, std::u16string& city,
                                      std::u16string& address) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::AddressRes& postal = m_pCurrentResponseElement->addressRes;
    GetText(postal.country, country);
    GetText(postal.state, state);
    GetText(postal.city, city);
    GetText(postal.address, address);
    return true;
}

// Returns three texts, of which the request side has only the organization.
bool CCCMPTopology::GetElementGeneralInfoRes(std::u16string& organization, std::u16string& externalIp,
                                             std::u16string& url) {
    if (m_pCurrentResponseElement == nullptr) return false;
    const zuvo::cl::GeneralInfoRes& general = m_pCurrentResponseElement->generalInfoRes;
    GetText(general.organization, organization);
    GetText(general.externalIp, externalIp);
    GetText(general.url, url);
    return true;
}

}  // namespace zuvo_protocol
