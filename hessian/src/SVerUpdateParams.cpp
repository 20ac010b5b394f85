#include "SVerUpdateParams.h"

namespace zuvo_data_layer {

SVerUpdateParams::SVerUpdateParams() = default;
SVerUpdateParams::SVerUpdateParams(const SVerUpdateParams& other) = default;
SVerUpdateParams& SVerUpdateParams::operator=(const SVerUpdateParams& other) = default;
SVerUpdateParams::~SVerUpdateParams() = default;

}  // namespace zuvo_data_layer
