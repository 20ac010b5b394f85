#include "CCMPRegister.h"

#include <new>

#include "CHessianUtilities.h"
#include "CMacAddr.h"
#include "NGlobalUtils.h"
#include "ZuvoClFill.h"
#include "zuvo/cl/ReqRegister.h"
#include "zuvo/cl/ResRegister.h"

namespace zuvo_protocol {

const char* const CCMPRegister::m_spszMethodName = "zuvoClRegister";

CCMPRegister::CCMPRegister()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqRegister(), new (std::nothrow) zuvo::cl::ResRegister()) {}

CCMPRegister::~CCMPRegister() = default;

const char* CCMPRegister::GetMethodName() const { return m_spszMethodName; }

bool CCMPRegister::PrepareRequestBody(int clientVersion, int64_t flags, const CMacAddr& mac) {
    auto* request = static_cast<zuvo::cl::ReqRegister*>(m_pRequest);
    if (request == nullptr) return false;
    const unsigned char(&address)[6] = mac;
    request->flags.Set(flags);
    bool ok = request->mac.Set(address, sizeof(address)) == ZUVO_HES_OK;
    ok = request->uniqId.Set(address, sizeof(address)) == ZUVO_HES_OK && ok;
    request->zuvoVer.Set(NGlobalUtils::converVersionTo64bit(clientVersion));
    ok = fill::SetPresentEmpty(request->manuf) && ok;
    ok = fill::SetPresentEmpty(request->model) && ok;
    request->secSinceInst.Set(0);
    request->resX.Set(0);
    request->resY.Set(0);
    return ok;
}

bool CCMPRegister::PrepareRequestBodyOsInfo(int osMaj, int osMin, int osSp, int osBuild, int osRev, int language,
                                            const char* osEdit) {
    auto* request = static_cast<zuvo::cl::ReqRegister*>(m_pRequest);
    if (request == nullptr) return false;
    return fill::SetOsInfo(request->osInfo, osMaj, osMin, osSp, osBuild, osRev, language, osEdit);
}

bool CCMPRegister::PrepareRequestBodyCampaign(int channel, int id, int keyword, int creative, const char* referringUrl,
                                              int landPage, const char* cookie) {
    auto* request = static_cast<zuvo::cl::ReqRegister*>(m_pRequest);
    if (request == nullptr) return false;
    zuvo::cl::Cmpgn& campaign = request->campaign;
    campaign.channel.Set(channel);
    campaign.id.Set(id);
    campaign.keyword.Set(keyword);
    campaign.creative.Set(creative);
    bool ok = fill::SetPresentAnsi(campaign.referringUrl, referringUrl);
    campaign.landPage.Set(landPage);
    campaign.downloadDate.Set(0);
    ok = fill::SetPresentAnsi(campaign.cookie, cookie) && ok;
    return ok;
}

bool CCMPRegister::IsResponseOk(int& status, std::u16string& description) {
    const auto* response = static_cast<const zuvo::cl::ResRegister*>(m_pResponse);
    if (response == nullptr) return false;
    status = response->status.Get();
    if (status == 0) return true;
    zuvo_data_layer::CHessianUtilities::convertToWstring(response->description, description);
    return false;
}

}  // namespace zuvo_protocol
