#include "CCMPRegister.h"

#include <new>

#include "CHessianUtilities.h"
#include "zuvo/cl/ReqRegister.h"
#include "zuvo/cl/ResRegister.h"

namespace zuvo_protocol {

const char* const CCMPRegister::m_spszMethodName = "zuvoClRegister";

CCMPRegister::CCMPRegister()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqRegister(), new (std::nothrow) zuvo::cl::ResRegister()) {}

CCMPRegister::~CCMPRegister() = default;

const char* CCMPRegister::GetMethodName() const { return m_spszMethodName; }

bool CCMPRegister::IsResponseOk(int& status, std::u16string& description) {
    const auto* response = static_cast<const zuvo::cl::ResRegister*>(m_pResponse);
    if (response == nullptr) return false;
    status = response->status.Get();
    if (status == 0) return true;
    zuvo_data_layer::CHessianUtilities::convertToWstring(response->description, description);
    return false;
}

}  // namespace zuvo_protocol
