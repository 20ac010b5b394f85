// Writes Hessian 1.0 calls into a byte string that the caller passes.
// Strings, XML texts, map keys and the method name are 8-bit texts: each
// byte is written as the character of the same value in UTF-8 and the
// length counts characters, so ASCII goes out byte for byte.
#pragma once

#include <string>

#include "HessianApi.h"
#include "hessian_wrappers.h"

namespace hessian {

class HESSIAN_API hessian_output {
public:
    // Starts a new call in `call` (its earlier content is replaced):
    // "c" 0x01 0x00 "m", the name's length in two bytes, the name.
    std::string& begin_call(std::string& call, const std::string& method);
    // Appends the value's encoding; a null pointer writes "N". Throws
    // io_exception for a class the writer does not know ("Object", "Fault",
    // ...) and for a text longer than 65535 characters; `call` may then hold part
    // of the value and must not be sent.
    std::string& write_object(std::string& call, const wrappers::Object* object);
    // Appends "z".
    std::string& end_call(std::string& call);
};

}  // namespace hessian
