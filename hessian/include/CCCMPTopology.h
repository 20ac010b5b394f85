// The topology exchange: the access points the client knows, and the
// servers' knowledge of them.
//
// The request is built element by element: ResetApElement starts an element
// (the current one), the SetElement operations fill its parts, AddApElement
// appends it to the list. The reply's elements are walked once with a
// forward cursor: GetNumOfApsElements, then GetNextElement followed by the
// GetElement operations until GetNextElement returns false. The reply is
// judged by its header's session, before the elements are read.
#pragma once

#include <vector>

#include "CCMPMessage.h"
#include "CaptiveEnums.h"
#include "resultFileStruct.h"

class CMacAddr;
class CSsid;

namespace zuvo::cl {
class ApReq;
class ApRes;
}  // namespace zuvo::cl

namespace zuvo_protocol {

class HESSIAN_API CCCMPTopology : public CCMPMessage {
public:
    static const char* const m_spszMethodName;
    // Values of the reply header's session that ask the client to act.
    static constexpr int sm_loginAgain = -1;
    static constexpr int sm_resendTopology = -2;

    // Creates the request and response records in their initial state; no
    // current element, the cursor before the first reply element.
    CCCMPTopology();
    ~CCCMPTopology() override;

    // A new reply record clears the cursor's current element (the index stays).
    bool ReadResponse(const char* data, uint32_t length) override;

    // Always true; status and description are left untouched (the reply is
    // judged by its header's session).
    bool IsResponseOk(int& status, std::u16string& description) override;

    // --- request; every text given as empty goes out as null
    // "isLan": the low 8 bits of lan.
    void SetLan(int lan);
    void SetCommCacheError(const std::u16string& error);
    // Appends one cached partition; false (nothing appended) when the entry
    // cannot be made or appended.
    bool AddRequestPartitionElement(const std::u16string& pidName, uint64_t timeStamp, uint32_t errIndication);

    // Starts a new current element: scan, location and public parts present
    // with zeros and nulls, the other parts null (the WISPr part's proxy
    // already -1). An element started but never appended is discarded
    // first. False when it cannot be made (there is then no current element).
    bool ResetApElement();
    // The setters fill one part of the current element and mark it present;
    // without a current element they do nothing.
    // "apType" and "encType" keep the low 8 bits.
    void SetElementScanReqInfo(int64_t cnrId, const CMacAddr& bssid, const CSsid& ssid, int apType, int encType,
                               int16_t rssi);
    void SetElementConnectReqInfo(bool isConnected, int16_t accessibility, const std::u16string& dns,
                                  const std::u16string& clientIpAddr);
    void SetElementCaptiveInfo(zuvo::enumarations::eServiceType serviceType,
                               zuvo::enumarations::eCaptiveLoginType loginType,
                               zuvo::enumarations::eCaptivePayType payType,
                               zuvo::enumarations::eCaptiveProtocolType protocolType,
                               const std::u16string& redirectlinkDomain, const std::u16string& redirectlinkParam);
    void SetElementWisprInfo(const std::u16string& networkId, const std::u16string& locName,
                             const std::u16string& loginUrl, const std::u16string& abortLoginUrl, int proxy,
                             const std::u16string& logOffUrl);
    void SetElementLocationInfo(int mapErrorFlag, int mapType, double lat, double longt);
    void SetElementPublicInfo(int infoType, const std::u16string& title, const std::u16string& category,
                              const std::u16string& description);
    void SetElementAddressInfo(const std::u16string& country, const std::u16string& state, const std::u16string& city,
                               const std::u16string& address);
    void SetElementGeneralInfo(const std::u16string& organization);
    // Appends the current element to the list; it stays current (setters
    // still change it in place) until the next ResetApElement. False without
    // a current element, when it is already in the list (nothing is
    // appended), or when it cannot be appended (it is then discarded and
    // there is no current element).
    bool AddApElement();

    // --- reply
    // The reply header's session is sm_loginAgain / sm_resendTopology.
    bool ClientNeedsToReLogin();
    bool ClientNeedsToResendTopology();
    int GetMaximumPartitions();
    // Appends, in order, the files whose names ValidateResultFileName
    // accepts; files is not cleared first.
    void GetResultFiles(std::vector<resultFileStruct>& files);

    int GetNumOfApsElements();
    // Moves the cursor to the next reply element; true when there is one.
    bool GetNextElement();
    // Each copies the parts of the current reply element (texts only when
    // not empty) and returns true; false, copying nothing, when there is no
    // current element.
    bool GetElementCheckCategory(int& checkCategory);
    // Also false when the received "bssid" is not 6 bytes long (the number
    // and quality are copied all the same).
    bool GetElementScanInfo(uint64_t& cnrId, CMacAddr& bssid, int& systemQuality);
    bool GetElementConnectInfo(int& accessibility, std::u16string& dns, std::u16string& clientIpAddr,
                               int& wifiDevConnected, int& connectTimeIp, int& connectTimeInet, int& connectedUsers,
                               int& bw, uint64_t& freshness);
    bool GetElementCaptiveInfo(int& serviceType, int& loginType, int& payType, int& protocolType);
    bool GetElementWisprInfo(std::u16string& networkId);
    bool GetElementApLocation(double& lat, double& longt, int& mapType, int& mapperCnu);
    bool GetElementApPublicInfo(int& category, std::u16string& name, std::u16string& description);
    bool GetElementAddress(std::u16string& country, std::u16string& state, std::u16string& city,
                           std::u16string& address);
    bool GetElementGeneralInfoRes(std::u16string& organization, std::u16string& externalIp, std::u16string& url);

protected:
    const char* GetMethodName() const override;
    // A partition file name the client fetches: at least 3 characters, the
    // second "_", the first one of "cCpPvV".
    static bool ValidateResultFileName(const std::u16string& name);

private:
    // Owned by the message until appended, then by the request's list.
    zuvo::cl::ApReq* m_pCurrentRequestElement = nullptr;
    bool m_bCurrentRequestAppended = false;
    // An element of the reply's list, or none.
    zuvo::cl::ApRes* m_pCurrentResponseElement = nullptr;
    int m_cursorIndex = -1;
};

}  // namespace zuvo_protocol
