#include "CZuvoEngParser.h"

#include <new>

#include "ValueEngine.h"
#include "platform/ComError.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng {

namespace {

// Memory running out while a string or a list is converted leaves as the COM
// error the callers of the codec catch, whichever allocation failed.
template <typename F>
bool OutOfMemoryAsComError(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        _com_issue_error(E_OUTOFMEMORY);
    }
}

}  // namespace

#define ZUVO_ENG_DEFINE_PARSER_OPS(X)                                                                               \
    bool CZuvoEngParser::X##ToVariant(const C##X& value, VARIANT* out) {                                            \
        return OutOfMemoryAsComError([&] { return vk::EncodeMatrix(C##X::Desc(), &value, out); });                  \
    }                                                                                                               \
    bool CZuvoEngParser::X##VectorToVariant(const std::vector<C##X>& values, VARIANT* out) {                        \
        return OutOfMemoryAsComError([&] { return vk::EncodeValues(values, out); });                                \
    }                                                                                                               \
    bool CZuvoEngParser::X##FromVariant(const VARIANT& in, C##X* target) {                                          \
        return target && OutOfMemoryAsComError([&] { return vk::DecodeMatrix(C##X::Desc(), target, in); });         \
    }                                                                                                               \
    bool CZuvoEngParser::X##VectorFromVariant(const VARIANT& in, std::vector<C##X>* target) {                       \
        return OutOfMemoryAsComError([&] { return vk::DecodeValues(in, target); });                                 \
    }                                                                                                               \
    bool CZuvoEngParser::X##FromVariants(const VARIANT& number, const VARIANT& value, C##X* target) {               \
        return target && OutOfMemoryAsComError([&] { return vk::DecodeRow(C##X::Desc(), target, number, value); }); \
    }

ZUVO_ENG_VALUE_CLASSES(ZUVO_ENG_DEFINE_PARSER_OPS)

}  // namespace zuvo::zuvoeng
