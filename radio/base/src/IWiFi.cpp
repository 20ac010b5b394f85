#include "IWiFi.h"

IWiFi::~IWiFi() = default;
