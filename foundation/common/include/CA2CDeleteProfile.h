// The names of the Wi-Fi profiles to remove.
#pragma once

#include <vector>

#include "CSsid.h"
#include "CommonApi.h"

class COMMON_API CA2CDeleteProfile {
public:
    explicit CA2CDeleteProfile(const std::vector<CSsid>& ssids);
    CA2CDeleteProfile(const CA2CDeleteProfile& other);
    CA2CDeleteProfile& operator=(const CA2CDeleteProfile& other);
    ~CA2CDeleteProfile();
    std::vector<CSsid>& GetSsidVec() { return m_ssids; }

private:
    std::vector<CSsid> m_ssids;
};
