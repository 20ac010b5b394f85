#include "CAPReport.h"

CAPReport::CAPReport() = default;
CAPReport::CAPReport(const CAPReport& other) = default;
CAPReport& CAPReport::operator=(const CAPReport& other) = default;
CAPReport::~CAPReport() = default;
