#include "string_input_stream.h"

#include <utility>

#include "io_exception.h"

namespace hessian {

input_stream::~input_stream() = default;

string_input_stream::string_input_stream(std::string data)
    : m_data(std::move(data)), m_bytes(m_data.data()), m_position(0), m_length(m_data.size()) {}

string_input_stream::string_input_stream(const char* data, std::size_t length)
    : m_bytes(length == 0 ? "" : data), m_position(0), m_length(length) {}

string_input_stream::~string_input_stream() = default;

void string_input_stream::throw_past_end() {
    throw exceptions::io_exception("string_input_stream::read(): read past end of stream");
}

}  // namespace hessian
