// The byte source a Hessian reader pulls from.
#pragma once

#include "HessianApi.h"

namespace hessian {

class HESSIAN_API input_stream {
public:
    // The next byte as a value 0-255; throws io_exception when none is left.
    virtual int read() = 0;
    // True when no byte is left.
    virtual bool at_end() const = 0;
    virtual ~input_stream();
};

}  // namespace hessian
