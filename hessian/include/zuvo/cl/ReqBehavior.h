// The behaviour report: the usage records collected since the last report.
#pragma once

#include "zuvo/cl/EventReq.h"
#include "zuvo/cl/MeasureReq.h"
#include "zuvo/cl/Request.h"

namespace zuvo::cl {

class HESSIAN_API ReqBehavior : public Request {
public:
    static constexpr CZuvoHesName sm_className{"ReqBehavior"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesArray<MeasureReq> measureList;  // in the order they were added
    CZuvoHesArray<EventReq> eventList;      // in the order they were added
};

}  // namespace zuvo::cl
