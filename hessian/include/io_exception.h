// The one exception of the generic Hessian layer: every failure to write a
// call or to read a reply is reported with it.
#pragma once

#include <exception>
#include <string>

#include "HessianApi.h"

namespace hessian::exceptions {

class HESSIAN_API io_exception : public std::exception {
public:
    explicit io_exception(std::string message);
    io_exception(const io_exception& other);
    io_exception& operator=(const io_exception& other);
    ~io_exception() override;
    const char* what() const noexcept override;
    // Throws a copy of this exception.
    [[noreturn]] virtual void raise() const;

private:
    std::string m_message;
};

}  // namespace hessian::exceptions
