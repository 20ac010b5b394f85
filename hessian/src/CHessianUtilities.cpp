#include "CHessianUtilities.h"

#include "CZuvoHesBinary.h"
#include "CZuvoHesString.h"
#include "ZuvoHesStatus.h"

namespace zuvo_data_layer {

bool CHessianUtilities::fromWStringToHessian(const std::u16string& src, CZuvoHesString& dst, bool nullIfEmpty) {
    if (src.empty() && nullIfEmpty) return dst.SetNull(true) == ZUVO_HES_OK;
    return dst.Set(src.data(), static_cast<uint32_t>(src.size())) == ZUVO_HES_OK;
}

void CHessianUtilities::convertToWstring(const CZuvoHesString& src, std::u16string& dst) {
    if (src.GetCount() > 0) dst.assign(src.GetData(), src.GetCount());
}

void CHessianUtilities::convertBinaryToWstring(const CZuvoHesBinary& src, std::u16string& dst) {
    if (src.GetCount() == 0) return;
    std::u16string units(src.GetCount(), u'\0');
    for (uint32_t i = 0; i < src.GetCount(); ++i)
        units[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(src.GetData()[i])));
    dst.swap(units);
}

}  // namespace zuvo_data_layer
