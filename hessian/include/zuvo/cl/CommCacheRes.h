// The partition part of the topology reply.
#pragma once

#include "zuvo/cl/ResPartition.h"

namespace zuvo::cl {

class HESSIAN_API CommCacheRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"CommCacheRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 maxPartitions;                   // largest number of partitions
    CZuvoHesArray<ResPartition> partitionElemRes;  // files to fetch
};

}  // namespace zuvo::cl
