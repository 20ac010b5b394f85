#include "zuvo/cl/OneTouchBtnData.h"

namespace zuvo::cl {

int OneTouchBtnData::RegisterMembers() {
    return AddMembers({
        {"index", &index},
        {"linkName", &linkName},
        {"linkData", &linkData},
        {"prmFileName", &prmFileName},
        {"imageFileName", &imageFileName},
    });
}

}  // namespace zuvo::cl
