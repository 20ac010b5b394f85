#include "NEngineExports.h"

#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CCoreInit.h"
#include "CDNSFile.h"
#include "CDrvResource.h"
#include "CMeasurementSession.h"
#include "CRuntimeDatabase.h"
#include "CStatisticsDatabase.h"
#include "CZuvoClientManager.h"
#include "NFileOpers.h"

ECinitStatus NEngineExports::LoadCore() {
    NFileOpers::GetInstallPath();
    CClientPrefs::GetInstance().Load();
    CDNSFile::GetInstance().Load();
    CStatisticsDatabase::GetInstance();
    CRuntimeDatabase::GetInstance().LoadPrefSetting();

    CCoreInit init;
    init.SetCoreValues();
    CCommonDBman::GetInstance().Config(init);
    ECinitStatus status = CZuvoClientManager::GetInstance().Init(init);
    if ((status & 0xFFFF) != 0) return status;

    INT64 rx = 0, tx = 0;
    CDrvResource::GetInstance().GetCellularRxTxUsage(rx, tx);
    CMeasurementSession::GetInstance().StartUpEvent(rx, tx);
    return status;
}

bool NEngineExports::TerminateEngine() {
    CClientPrefs::GetInstance().Save();
    CZuvoClientManager::TerminationEvent();
    CZuvoClientManager& clientManager = CZuvoClientManager::GetInstance();
    bool closed = clientManager.Shutdown();
    // What the driver object's destructor does (other Wi-Fi managers given
    // back) happens here, once nothing can call it any more.
    clientManager.ReleaseDriver();
    return closed;
}

void NEngineExports::CloseCore() {}
