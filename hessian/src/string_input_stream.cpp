#include "string_input_stream.h"

#include <utility>

#include "io_exception.h"

namespace hessian {

input_stream::~input_stream() = default;

string_input_stream::string_input_stream(std::string data)
    : m_data(std::move(data)), m_bytes(m_data.data()), m_position(0), m_length(m_data.size()) {}

string_input_stream::string_input_stream(const char* data, std::size_t length)
    : m_bytes(length == 0 ? "" : data), m_position(0), m_length(length) {}

string_input_stream::string_input_stream(const string_input_stream& other)
    : input_stream(other),
      m_data(other.m_data),
      m_bytes(other.m_bytes),
      m_position(other.m_position),
      m_length(other.m_length) {
    if (other.m_bytes == other.m_data.data()) m_bytes = m_data.data();
}

string_input_stream& string_input_stream::operator=(const string_input_stream& other) {
    if (this != &other) {
        const bool owned = other.m_bytes == other.m_data.data();
        m_data = other.m_data;
        m_bytes = owned ? m_data.data() : other.m_bytes;
        m_position = other.m_position;
        m_length = other.m_length;
    }
    return *this;
}

string_input_stream::~string_input_stream() = default;

void string_input_stream::throw_past_end() {
    throw exceptions::io_exception("string_input_stream::read(): read past end of stream");
}

}  // namespace hessian
