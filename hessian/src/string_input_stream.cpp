#include "string_input_stream.h"

#include <utility>

#include "io_exception.h"

namespace hessian {

input_stream::~input_stream() = default;

string_input_stream::string_input_stream(std::string data)
    : m_data(std::move(data)), m_position(0), m_length(m_data.size()) {}

string_input_stream::~string_input_stream() = default;

void string_input_stream::throw_past_end() {
    throw exceptions::io_exception("string_input_stream::read(): read past end of stream");
}

}  // namespace hessian
