// The bottom banner's embedded browser (id 1898), placed over the banner
// strip; it shows the page only once the page has said it is a banner.
#pragma once

#include "platform/ui/web/CWebBrowser.h"

class CBannerBrowser : public CWebBrowser {};
