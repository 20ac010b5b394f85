#include "SVerifiedSiteItem.h"

namespace zuvo_data_layer {

SVerifiedSiteItem::SVerifiedSiteItem() = default;

SVerifiedSiteItem::SVerifiedSiteItem(const std::u16string& name_, const std::u16string& host_,
                                     const std::u16string& path_, const std::u16string& body_,
                                     const std::u16string& headerName_, const std::u16string& headerValue_)
    : name(name_), host(host_), path(path_), body(body_), headerName(headerName_), headerValue(headerValue_) {}

SVerifiedSiteItem::SVerifiedSiteItem(const SVerifiedSiteItem& other) = default;
SVerifiedSiteItem& SVerifiedSiteItem::operator=(const SVerifiedSiteItem& other) = default;
SVerifiedSiteItem::~SVerifiedSiteItem() = default;

}  // namespace zuvo_data_layer
