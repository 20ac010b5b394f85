#include "zuvo/cl/MeasureReq.h"

namespace zuvo::cl {

int MeasureReq::RegisterMembers() {
    return AddMembers({
        {"recType", &recType},
        {"cnu", &cnu},
        {"cnr", &cnr},
        {"crTmSrvr", &crTmSrvr},
        {"crTmLcl", &crTmLcl},
        {"duration", &duration},
        {"sessType", &sessType},
        {"wifiRx", &wifiRx},
        {"wifiTx", &wifiTx},
        {"cellRx", &cellRx},
        {"cellTx", &cellTx},
        {"totalConnTm", &totalConnTm},
        {"apConnTm", &apConnTm},
        {"bw", &bw},
        {"connDev", &connDev},
    });
}

}  // namespace zuvo::cl
