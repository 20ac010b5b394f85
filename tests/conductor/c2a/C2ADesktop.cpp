#include "C2ADesktop.h"

#include <algorithm>

#include "CC2AMsgManager.h"
#include "CCapLogic.h"
#include "CCapMan.h"
#include "CCommunityStores.h"
#include "CConductorMan.h"
#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CPartnerApiSingleton.h"
#include "CThreadsMan.h"
#include "PartnerApi.h"

namespace zuvo::test {

C2ADesktop::C2ADesktop(Describer describe) {
    m_window.OnMessage(kC2AMessage, [describe](UINT, WPARAM wParam, LPARAM) {
        auto* message = reinterpret_cast<CC2AMsg*>(wParam);
        auto dispatch = [message] { CC2AMsgLogic::GetInstance().HandleC2AMsg(message); };
        if (describe) return describe(message, dispatch);
        const std::string note = std::to_string(message->GetMsgType());
        dispatch();
        return note;
    });
    m_window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [](UINT, WPARAM status, LPARAM data) {
        CCapLogic::GetInstance().HandleCapASyncMsg(static_cast<NStatusDefs::ECStatus>(status), data);
        return std::to_string(status);
    });
    m_window.OnMessage(CCapMan::WM_IM_ASYNC_EVENT, [](UINT, WPARAM kind, LPARAM data) {
        CCapLogic::GetInstance().HandleImAsyncMsg(kind, reinterpret_cast<InstantMessaging::MsgInfo_t*>(data));
        return std::to_string(kind);
    });
}

bool C2ADesktop::Open() {
    if (!ZuvoInit("{2B8E0A94-5F3D-4C72-9E06-B1D8A3F0C527}") || !CInsiderApiSingleton::IsInitialized()) return false;
    CC2AMsgManager::GetInstance().Init();
    return true;
}

bool C2ADesktop::Bind(IC2AMsgLogicHandler& slots) {
    if (!CCapMan::GetInstance().SetHandle(m_window.Handle())) return false;
    CC2AMsgLogic::GetInstance().SetEventsHandler(&slots);
    return CC2AMsgManager::GetInstance().SetHandle(m_window.Handle());
}

bool C2ADesktop::Exit() {
    CGUIToCore::GetInstance().Terminate();
    CInsiderApiSingleton::Terminate();
    CPartnerApiSingleton::Terminate();
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.Terminate();
    CConductorMan::GetInstance().Terminate();
    CC2AMsgLogic::GetInstance().Terminate();
    CCapLogic::GetInstance().Terminate();
    CSpotsMan::GetInstance().Terminate();
    CUsersMan::GetInstance().Terminate();
    CAPsMan::GetInstance().Terminate();
    CCapMan::GetInstance().Terminate();
    const bool none = threads.GetThreadsLeft() == 0;
    CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
    return none;
}

bool C2ADesktop::EngineKnowsNetwork() {
    ZuvoApInfo ap{};
    return ZuvoGetApByBSSID(kC2ANetwork, &ap);
}

std::vector<int> C2ATypes(const std::vector<TestWindow::Posted>& posted, size_t from) {
    std::vector<int> types;
    size_t seen = 0;
    for (const auto& p : posted) {
        if (p.message != kC2AMessage) continue;
        if (seen++ >= from) types.push_back(std::stoi(p.note));
    }
    return types;
}

std::vector<int> C2ADesktop::Types(size_t from) const { return C2ATypes(m_window.Messages(), from); }

bool HasType(const std::vector<int>& types, int type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace zuvo::test
