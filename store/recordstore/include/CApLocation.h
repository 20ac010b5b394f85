// Where an access point stands, as the server mapped it. CApLocationRes has
// the same fields and operations and a trace of its own.
#pragma once

#include "ApEnums.h"
#include "RecordStoreApi.h"

class RECORDSTORE_API CApLocation {
public:
    CApLocation() = default;

    double GetLocationLat() const { return m_latitude; }
    void SetLocationLat(const double& value) { m_latitude = value; }
    double GetLocationLong() const { return m_longitude; }
    void SetLocationLong(const double& value) { m_longitude = value; }
    EMappingType GetMappingType() const { return m_mappingType; }
    void SetMappingType(const EMappingType& value) { m_mappingType = value; }

    void Print() const;

protected:
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    EMappingType m_mappingType = MAPPING_TYPE_UNSET;
};

class RECORDSTORE_API CApLocationRes : public CApLocation {
public:
    CApLocationRes() = default;
    void Print() const;
};
