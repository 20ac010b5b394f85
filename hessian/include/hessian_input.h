// Reads a Hessian 1.0 reply into new value objects.
//
// Every value it returns is a new heap object that the caller owns,
// together with the elements of a List or Map it returns. When reading
// fails it throws io_exception and frees whatever it had built so far.
#pragma once

#include "HessianApi.h"
#include "hessian_wrappers.h"
#include "input_stream.h"

namespace hessian {

class string_input_stream;

class HESSIAN_API hessian_input {
public:
    // Deepest nesting of lists and maps read: a hostile reply must not be
    // able to exhaust the stack.
    static constexpr int max_depth = 64;

    // Takes ownership of the stream.
    explicit hessian_input(input_stream* stream);
    ~hessian_input();
    hessian_input(const hessian_input&) = delete;
    hessian_input& operator=(const hessian_input&) = delete;

    // "r" and two version bytes, which are not checked.
    void expect_reply_start();
    // One tag and the value it introduces.
    wrappers::Object* readObject();
    // "z".
    void expect_reply_end();

private:
    // Deletes a value built by this reader together with every element of a
    // List or Map in it (the reader never shares an object between two places).
    static void free_tree(wrappers::Object* object);

    int read_byte();
    // Puts back the tag just read, for the next read_byte to return.
    void unread_tag(int tag);
    [[noreturn]] void expected(const char* what, int tag);
    int32_t read_int32();
    int64_t read_int64();
    // A text's length in characters, checked against the bytes left.
    size_t read_text_length();
    // `count` characters of UTF-8, each stored as one byte of `out`.
    void read_chars(char* out, size_t count);
    // Reads a length-prefixed text of UTF-8 characters into `out`.
    void read_string_body(std::string& out);
    // A String or Xml value, its text in the same allocation.
    template <class Text>
    wrappers::Object* read_text();
    // Reads a text with its own tag ("S").
    std::string read_tagged_string();
    wrappers::Object* read_tagged(int tag, int depth);
    wrappers::Object* read_binary(int tag);
    wrappers::Object* read_list(int depth);
    wrappers::Object* read_map(int depth);
    wrappers::Object* read_fault(int depth);

    input_stream* m_stream;
    // The same stream when it is a string_input_stream: its bytes are then
    // read without a virtual call, and every length read is checked against
    // the bytes that remain before anything is allocated.
    string_input_stream* m_buffer;
    // A tag put back on a stream that cannot step back, or -1.
    int m_pending = -1;
};

}  // namespace hessian
