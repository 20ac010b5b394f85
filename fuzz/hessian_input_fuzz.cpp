// Reply bytes of any shape: the reader must fail cleanly (an io_exception,
// nothing leaked, no deep recursion) on whatever a server sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hessian_input.h"
#include "io_exception.h"
#include "string_input_stream.h"

namespace {

void FreeTree(hessian::wrappers::Object* object) {
    using namespace hessian::wrappers;
    if (auto* list = dynamic_cast<List*>(object)) {
        for (Object* element : list->value()) FreeTree(element);
    } else if (auto* map = dynamic_cast<Map*>(object)) {
        for (auto& entry : map->value()) FreeTree(entry.second);
    }
    delete object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // As a whole reply, the way the proxy reads it.
    {
        hessian::hessian_input in(new hessian::string_input_stream(bytes));
        hessian::wrappers::Object* value = nullptr;
        try {
            in.expect_reply_start();
            value = in.readObject();
            in.expect_reply_end();
        } catch (const hessian::exceptions::io_exception&) {
        }
        FreeTree(value);
    }
    // As a bare value, so that the fuzzer needs no reply header to reach it.
    {
        hessian::hessian_input in(new hessian::string_input_stream(std::move(bytes)));
        try {
            FreeTree(in.readObject());
        } catch (const hessian::exceptions::io_exception&) {
        }
    }
    return 0;
}
