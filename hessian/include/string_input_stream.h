// A byte source over an 8-bit string: its own copy, or bytes that the caller
// keeps (a reply buffer read once, which is not worth copying).
#pragma once

#include <cstddef>
#include <string>

#include "HessianApi.h"
#include "input_stream.h"

namespace hessian {

class hessian_input;

class HESSIAN_API string_input_stream : public input_stream {
public:
    // Takes the bytes by value: a caller that has no further use for its
    // string moves it in instead of copying it.
    explicit string_input_stream(std::string data);
    // Reads the caller's bytes in place, without a copy: they must stay
    // alive and unchanged until the stream is deleted.
    string_input_stream(const char* data, std::size_t length);
    // A copy of a stream that owns its bytes owns a copy of them; a copy of
    // one that reads the caller's bytes reads the same bytes.
    string_input_stream(const string_input_stream& other);
    string_input_stream& operator=(const string_input_stream& other);
    ~string_input_stream() override;

    // Defined here so that a reader holding this class calls it directly.
    int read() final {
        if (m_position >= m_length) throw_past_end();
        return static_cast<unsigned char>(m_bytes[m_position++]);
    }
    bool at_end() const final { return m_position >= m_length; }

private:
    // The reader takes runs of bytes straight from the buffer, after checking
    // that they are present.
    friend class hessian_input;

    [[noreturn]] static void throw_past_end();

    std::string m_data;   // the owned copy, when there is one
    const char* m_bytes;  // what is read: the copy or the caller's bytes
    std::size_t m_position = 0;
    std::size_t m_length = 0;
};

}  // namespace hessian
