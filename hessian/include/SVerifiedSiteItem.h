// One verified site as the connect reply names it: a page whose answer
// proves that the internet is reachable, checked by its body or a header.
#pragma once

#include <string>

#include "HessianApi.h"

namespace zuvo_data_layer {

struct HESSIAN_API SVerifiedSiteItem {
    SVerifiedSiteItem();
    SVerifiedSiteItem(const std::u16string& name, const std::u16string& host, const std::u16string& path,
                      const std::u16string& body, const std::u16string& headerName, const std::u16string& headerValue);
    SVerifiedSiteItem(const SVerifiedSiteItem& other);
    SVerifiedSiteItem& operator=(const SVerifiedSiteItem& other);
    ~SVerifiedSiteItem();

    // The site checked by its body is the home site.
    bool isHomeSite() const { return !body.empty(); }

    std::u16string name;         // display name
    std::u16string host;         // host name
    std::u16string path;         // path of the page to fetch
    std::u16string body;         // expected content of the page
    std::u16string headerName;   // name of a reply header to check
    std::u16string headerValue;  // expected value of that header
};

}  // namespace zuvo_data_layer
