// What the server requests take from the default access point, copied in one
// go under the knowledge base's lock. The scan merges rewrite a record's
// name, band and more under that lock from the scan thread, while the Server
// Resource builds its requests on its own thread and then posts them for
// seconds: a request reads this copy, never the record, and no post runs
// with the lock held.
#pragma once

#include "CIPAddr.h"
#include "CTopologyBasic.h"

struct SDefaultApView {
    // A default access point is set and still in the knowledge base; every
    // other field is empty when not.
    bool present = false;
    bool adHoc = false;
    CTopologyBasic topology;
    CIPAddr clientAddress;
    bool browserOpen = false;

    // The default access point as it is now (takes the knowledge base's lock,
    // which is recursive: a caller may hold it already).
    static SDefaultApView Take();
};
