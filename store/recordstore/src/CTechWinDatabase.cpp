#include "CTechWinDatabase.h"

#include "CAutoLock.h"
#include "CC2AMsg.h"
#include "CClassFactory.h"
#include "CRuntimeDatabase.h"
#include "ILock.h"

CTechWinDatabase& CTechWinDatabase::GetInstance() {
    static CTechWinDatabase instance;
    return instance;
}

CTechWinDatabase::CTechWinDatabase() : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CTechWinDatabase::~CTechWinDatabase() {
    ClearBaseReportList();
    delete m_lock;
}

void CTechWinDatabase::AddBaseReport(CC2AMsg* msg) {
    if (!msg) return;
    if (!CRuntimeDatabase::GetInstance().GetTechWinOpened()) {
        ClearBaseReportList();
        delete msg;
        return;
    }
    CAutoLock hold(m_lock);
    if (m_reports.size() < MAX_REPORTS) {
        m_reports.push_back(msg);
        return;
    }
    ClearBaseReportList();
    delete msg;
}

void CTechWinDatabase::GetBaseReportList(std::vector<CC2AMsg*>* out) {
    CAutoLock hold(m_lock);
    if (!out) return;
    out->insert(out->end(), m_reports.begin(), m_reports.end());
    m_reports.clear();
}

void CTechWinDatabase::ClearBaseReportList() {
    CAutoLock hold(m_lock);
    for (CC2AMsg* msg : m_reports) delete msg;
    m_reports.clear();
}
