#include "CCMPConnect.h"

#include <new>

#include "CHessianUtilities.h"
#include "zuvo/cl/ReqConnect.h"
#include "zuvo/cl/ResConnectV2.h"

namespace zuvo_protocol {

const char* const CCMPConnect::m_spszMethodName = "zuvoClConnectV2";

CCMPConnect::CCMPConnect()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqConnect(), new (std::nothrow) zuvo::cl::ResConnectV2()) {}

CCMPConnect::~CCMPConnect() = default;

const char* CCMPConnect::GetMethodName() const { return m_spszMethodName; }

bool CCMPConnect::IsResponseOk(int& status, std::u16string& description) {
    const auto* response = static_cast<const zuvo::cl::ResConnectV2*>(m_pResponse);
    if (response == nullptr) return false;
    status = response->status.Get();
    if (status == 0) return true;
    zuvo_data_layer::CHessianUtilities::convertToWstring(response->description, description);
    return false;
}

}  // namespace zuvo_protocol
