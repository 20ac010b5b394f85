#include "CZuvoEngParser.h"

#include "ValueEngine.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng {

#define ZUVO_ENG_DEFINE_PARSER_OPS(X)                                                                 \
    bool CZuvoEngParser::X##ToVariant(const C##X& value, VARIANT* out) {                              \
        return vk::EncodeMatrix(C##X::Desc(), &value, out);                                           \
    }                                                                                                 \
    bool CZuvoEngParser::X##VectorToVariant(const std::vector<C##X>& values, VARIANT* out) {          \
        return vk::EncodeValues(values, out);                                                         \
    }                                                                                                 \
    bool CZuvoEngParser::X##FromVariant(const VARIANT& in, C##X* target) {                            \
        return target && vk::DecodeMatrix(C##X::Desc(), target, in);                                  \
    }                                                                                                 \
    bool CZuvoEngParser::X##VectorFromVariant(const VARIANT& in, std::vector<C##X>* target) {         \
        return vk::DecodeValues(in, target);                                                          \
    }                                                                                                 \
    bool CZuvoEngParser::X##FromVariants(const VARIANT& number, const VARIANT& value, C##X* target) { \
        return target && vk::DecodeRow(C##X::Desc(), target, number, value);                          \
    }

ZUVO_ENG_VALUE_CLASSES(ZUVO_ENG_DEFINE_PARSER_OPS)

}  // namespace zuvo::zuvoeng
