// One page of the installation offer as an offer-tracking hit reports it.
// The caller allocates it with new and hands it to the sender, which deletes
// it once the hit is sent.
#pragma once

#include <cstdint>

struct SOfferTrackingInfo {
    uint32_t page = 0;   // the offer's page number
    bool chbxa = false;  // the page's three check boxes, in order
    bool chbxb = false;
    bool chbxc = false;
};
