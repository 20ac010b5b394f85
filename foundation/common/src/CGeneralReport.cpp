#include "CGeneralReport.h"

CGeneralReport::CGeneralReport() : CBaseReport(REPORT_TYPE_GENERAL) {}
CGeneralReport::CGeneralReport(const CGeneralReport& other) = default;
CGeneralReport::~CGeneralReport() = default;
