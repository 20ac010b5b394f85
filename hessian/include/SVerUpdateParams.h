// A software-update notice as the connect reply carries it.
#pragma once

#include <cstdint>
#include <string>

#include "HessianApi.h"

namespace zuvo_data_layer {

struct HESSIAN_API SVerUpdateParams {
    // The smallest installer size in KB, also the default size.
    static constexpr int min_size = 4608;

    // updateKind values; 3 is carried unchanged and counts as an update that
    // is neither optional nor critical.
    enum : int32_t { kNoUpdate = 0, kOptionalUpdate = 1, kCriticalUpdate = 2 };

    SVerUpdateParams();
    SVerUpdateParams(const SVerUpdateParams& other);
    SVerUpdateParams& operator=(const SVerUpdateParams& other);
    ~SVerUpdateParams();

    bool IsThereUpdate() const { return updateKind != kNoUpdate; }
    bool IsCriticalUpdate() const { return updateKind == kCriticalUpdate; }
    void SetOptionalUpdate() { updateKind = kOptionalUpdate; }
    void SetCriticalUpdate() { updateKind = kCriticalUpdate; }

    std::u16string title;
    std::u16string description;
    std::u16string path;        // path of the installer on the host
    std::u16string host;        // host of the installer
    uint64_t version = 0;       // the new version in its 64-bit form
    int32_t sizeKb = min_size;  // installer size in KB
    uint16_t port = 80;         // port of the installer's host
    int32_t updateKind = kNoUpdate;
};

}  // namespace zuvo_data_layer
