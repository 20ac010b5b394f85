#include "CCCMPTopology.h"

#include <new>

#include "zuvo/cl/ReqTopology.h"
#include "zuvo/cl/ResTopology.h"

namespace zuvo_protocol {

const char* const CCCMPTopology::m_spszMethodName = "zuvoClTopology";

CCCMPTopology::CCCMPTopology()
    : CCMPMessage(new (std::nothrow) zuvo::cl::ReqTopology(), new (std::nothrow) zuvo::cl::ResTopology()) {}

CCCMPTopology::~CCCMPTopology() = default;

const char* CCCMPTopology::GetMethodName() const { return m_spszMethodName; }

bool CCCMPTopology::IsResponseOk(int&, std::u16string&) { return true; }

}  // namespace zuvo_protocol
