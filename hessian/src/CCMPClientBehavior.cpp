#include "CCMPClientBehavior.h"

#include <new>

#include "CHessianUtilities.h"
#include "zuvo/cl/ReqBehavior.h"
#include "zuvo/cl/ResBehavior.h"

namespace zuvo_protocol {

namespace {

// Appends the element, or deletes it and leaves the list as it was.
template <class T>
bool Append(CZuvoHesArray<T>& list, T* element) {
    if (list.Add(element) == ZUVO_HES_OK) return true;
    delete element;
    return false;
}

// The short form's six members.
zuvo::cl::EventReq* NewEvent(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration, INT64 clVer) {
    auto* event = new (std::nothrow) zuvo::cl::EventReq();
    if (event == nullptr) return nullptr;
    event->recType.Set(recType);
    event->cnu.Set(cnu);
    event->evTmSrvr.Set(evTmSrvr);
    event->evTmLcl.Set(evTmLcl);
    event->duration.Set(duration);
    event->clVer.Set(clVer);
    return event;
}

}  // namespace

const char* const CCMPClientBehavior::m_spszMethodName = "zuvoClBehavior";

CCMPClientBehavior::CCMPClientBehavior()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqBehavior(), new (std::nothrow) zuvo::cl::ResBehavior()) {}

CCMPClientBehavior::~CCMPClientBehavior() = default;

const char* CCMPClientBehavior::GetMethodName() const { return m_spszMethodName; }

bool CCMPClientBehavior::AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration,
                                      INT64 clVer, INT64 cnr, const CZuvoString& ssid, UINT failReason) {
    auto* request = static_cast<zuvo::cl::ReqBehavior*>(m_pRequest);
    if (request == nullptr) return false;
    zuvo::cl::EventReq* event = NewEvent(recType, cnu, evTmSrvr, evTmLcl, duration, clVer);
    if (event == nullptr) return false;
    event->cnr.Set(cnr);
    // Present even when empty: a provider login names its network.
    if (event->ssid.Set(ssid.c_str(), static_cast<uint32_t>(ssid.Length())) != ZUVO_HES_OK) {
        delete event;
        return false;
    }
    event->failReason.Set(static_cast<int32_t>(failReason));
    return Append(request->eventList, event);
}

bool CCMPClientBehavior::AddEventInfo(int recType, INT64 cnu, INT64 evTmSrvr, INT64 evTmLcl, INT64 duration,
                                      INT64 clVer) {
    auto* request = static_cast<zuvo::cl::ReqBehavior*>(m_pRequest);
    if (request == nullptr) return false;
    zuvo::cl::EventReq* event = NewEvent(recType, cnu, evTmSrvr, evTmLcl, duration, clVer);
    return event != nullptr && Append(request->eventList, event);
}

bool CCMPClientBehavior::AddMeasurementInfo(int recType, INT64 cnu, INT64 cnr, INT64 crTmSrvr, INT64 crTmLcl,
                                            INT64 duration, int sessType, INT64 wifiRx, INT64 wifiTx, INT64 cellRx,
                                            INT64 cellTx, INT64 totalConnTm, INT64 apConnTm, int bw, int connDev) {
    auto* request = static_cast<zuvo::cl::ReqBehavior*>(m_pRequest);
    if (request == nullptr) return false;
    auto* measure = new (std::nothrow) zuvo::cl::MeasureReq();
    if (measure == nullptr) return false;
    measure->recType.Set(recType);
    measure->cnu.Set(cnu);
    measure->cnr.Set(cnr);
    measure->crTmSrvr.Set(crTmSrvr);
    measure->crTmLcl.Set(crTmLcl);
    measure->duration.Set(duration);
    measure->sessType.Set(sessType);
    measure->wifiRx.Set(wifiRx);
    measure->wifiTx.Set(wifiTx);
    measure->cellRx.Set(cellRx);
    measure->cellTx.Set(cellTx);
    measure->totalConnTm.Set(totalConnTm);
    measure->apConnTm.Set(apConnTm);
    measure->bw.Set(bw);
    measure->connDev.Set(connDev);
    return Append(request->measureList, measure);
}

bool CCMPClientBehavior::IsResponseOk(int& status, std::u16string& description) {
    const auto* response = static_cast<const zuvo::cl::ResBehavior*>(m_pResponse);
    if (response == nullptr) return false;
    status = response->status.Get();
    if (status == 0) return true;
    zuvo_data_layer::CHessianUtilities::convertToWstring(response->desc, description);
    return false;
}

}  // namespace zuvo_protocol
