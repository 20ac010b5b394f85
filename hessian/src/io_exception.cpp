#include "io_exception.h"

#include <utility>

namespace hessian::exceptions {

io_exception::io_exception(std::string message) : m_message(std::move(message)) {}
io_exception::io_exception(const io_exception& other) = default;
io_exception& io_exception::operator=(const io_exception& other) = default;
io_exception::~io_exception() = default;

const char* io_exception::what() const noexcept { return m_message.c_str(); }

void io_exception::raise() const { throw *this; }

}  // namespace hessian::exceptions
