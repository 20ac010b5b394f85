#include "CZuvoHesObject.h"

#include "ZuvoHesStatus.h"

CZuvoHesObject::~CZuvoHesObject() = default;

int CZuvoHesObject::Write(CZuvoOutput&) { return ZUVO_HES_E_NOT_SUPPORTED; }

int CZuvoHesObject::Read(CZuvoHesReadContext&) { return ZUVO_HES_E_NOT_SUPPORTED; }

int CZuvoHesObject::SetNull(bool) { return ZUVO_HES_E_NOT_SUPPORTED; }
