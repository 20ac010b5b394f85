#include "CCMPClientBehavior.h"

#include <new>

#include "CHessianUtilities.h"
#include "zuvo/cl/ReqBehavior.h"
#include "zuvo/cl/ResBehavior.h"

namespace zuvo_protocol {

const char* const CCMPClientBehavior::m_spszMethodName = "zuvoClBehavior";

CCMPClientBehavior::CCMPClientBehavior()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqBehavior(), new (std::nothrow) zuvo::cl::ResBehavior()) {}

CCMPClientBehavior::~CCMPClientBehavior() = default;

const char* CCMPClientBehavior::GetMethodName() const { return m_spszMethodName; }

bool CCMPClientBehavior::IsResponseOk(int& status, std::u16string& description) {
    const auto* response = static_cast<const zuvo::cl::ResBehavior*>(m_pResponse);
    if (response == nullptr) return false;
    status = response->status.Get();
    if (status == 0) return true;
    zuvo_data_layer::CHessianUtilities::convertToWstring(response->desc, description);
    return false;
}

}  // namespace zuvo_protocol
