// The general status page of the technician window.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "CBaseReport.h"
#include "CPartitionInfoReport.h"

class COMMON_API CGeneralReport : public CBaseReport {
public:
    CGeneralReport();
    CGeneralReport(const CGeneralReport& other);
    ~CGeneralReport() override;

    std::string GetGateKeeperServer() const { return m_gateKeeperServer; }
    void SetGateKeeperServer(std::string server) { m_gateKeeperServer = std::move(server); }
    std::string GetZuvoServer() const { return m_zuvoServer; }
    void SetZuvoServer(std::string server) { m_zuvoServer = std::move(server); }
    int GetInternetStatus() const { return m_internetStatus; }
    void SetInternetStatus(int status) { m_internetStatus = status; }
    int GetSkipNoInternet() const { return m_skipNoInternet; }
    void SetSkipNoInternet(int skip) { m_skipNoInternet = skip; }
    int GetRoamReason() const { return m_roamReason; }
    void SetRoamReason(int reason) { m_roamReason = reason; }
    LONG GetApCacheSize() const { return m_apCacheSize; }
    void SetApCacheSize(LONG size) { m_apCacheSize = size; }
    std::vector<CPartitionInfoReport> GetVerifiedPartitionsVec() const { return m_verifiedPartitions; }
    void SetVerifiedPartitionsVec(std::vector<CPartitionInfoReport> list) { m_verifiedPartitions = std::move(list); }
    std::vector<CPartitionInfoReport> GetCaptivePartitionsVec() const { return m_captivePartitions; }
    void SetCaptivePartitionsVec(std::vector<CPartitionInfoReport> list) { m_captivePartitions = std::move(list); }
    std::vector<CPartitionInfoReport> GetCategoryPartitionsVec() const { return m_categoryPartitions; }
    void SetCategoryPartitionsVec(std::vector<CPartitionInfoReport> list) { m_categoryPartitions = std::move(list); }
    LONG GetRoamTime() const { return m_roamTime; }
    void SetRoamTime(LONG time) { m_roamTime = time; }

private:
    std::string m_gateKeeperServer;
    std::string m_zuvoServer;
    int m_internetStatus = 0;
    int m_skipNoInternet = 0;
    int m_roamReason = 0;
    LONG m_apCacheSize = 0;
    std::vector<CPartitionInfoReport> m_verifiedPartitions;
    std::vector<CPartitionInfoReport> m_captivePartitions;
    std::vector<CPartitionInfoReport> m_categoryPartitions;
    LONG m_roamTime = 0;
};
