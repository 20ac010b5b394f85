// The one table of the engine interface's 67 operations, in DISPID order:
// the service's engine core implements one operation per row, the service's
// COM object answers each DISPID with the row's value types, and the client
// proxy calls each one by its DISPID. Change nothing here without knowing
// that both sides of the interface change with it.
//
// Each row is OP(dispid, Name, Request, Result, Access):
//   dispid   the method's DISPID (its place in the interface after IDispatch)
//   Name     the method's name, also the engine core's operation
//   Request  the value class of the input, without its leading C (zuvo::zuvoeng)
//   Result   the value class of the output, likewise
//   Access   Session (opens or closes a session: no session check),
//            Public (any open session) or Internal (internal sessions only)
#pragma once

#include <cstddef>

// clang-format off
#define ZUVO_ENG_OPERATIONS(OP)                                                                         \
    OP(1, Init, IntKey, IntKey, Session)                                                                \
    OP(2, ConnectBySsid, Ssid, ErrorCode, Public)                                                       \
    OP(3, ConnectByBssid, Bssid, ErrorCode, Public)                                                     \
    OP(4, Connect, IntKey, ErrorCode, Public)                                                           \
    OP(5, Disconnect, IntKey, ErrorCode, Public)                                                        \
    OP(6, IgnoreOtherWifiManager, State, ErrorCode, Public)                                             \
    OP(7, SetLogs, State, ErrorCode, Public)                                                            \
    OP(8, GetZuvoStatus, IntKey, ZuvoStatus, Public)                                                    \
    OP(9, GetApInfoBySsid, Ssid, ApInfo, Public)                                                        \
    OP(10, GetApInfoByBssid, Bssid, ApInfo, Public)                                                     \
    OP(11, GetConnectedAp, IntKey, ApInfo, Public)                                                      \
    OP(12, GetManualAp, IntKey, ApInfo, Public)                                                         \
    OP(13, GetConnectionBandwidth, IntKey, Bandwidth, Public)                                           \
    OP(14, GetPreferredApList, IntKey, ApInfoVec, Public)                                               \
    OP(15, GetSeenApList, ApType, ApInfoVec, Public)                                                    \
    OP(16, GetConnectionMode, IntKey, ConnectionMode, Public)                                           \
    OP(17, GetLocation, IntKey, ApLocation, Public)                                                     \
    OP(18, DeInit, IntKey, ErrorCode, Session)                                                          \
    OP(19, ActivateManualMode, IntKey, ErrorCode, Public)                                               \
    OP(20, GetRoamAP, IntKey, ConnectionStatus, Public)                                                 \
    OP(21, GetZuvoVersion, IntKey, ZuvoVersion, Public)                                                 \
    OP(22, SetIdleMode, IntKey, ErrorCode, Public)                                                      \
    OP(23, SetStartupMode, StartupMode, ErrorCode, Public)                                              \
    OP(24, GetStartupMode, IntKey, StartupMode, Public)                                                 \
    OP(25, IntGetOtherWifiManager, IntKey, OtherWifiManager, Internal)                                  \
    OP(26, IntGetApList, IntKey, ApInfoExtVec, Internal)                                                \
    OP(27, IntGetConnectedAp, IntKey, ApInfoExt, Internal)                                              \
    OP(28, IntSetCaptureHtmlEvent, IntKey, ErrorCode, Internal)                                         \
    OP(29, IntRetrievePassword, UserInfo, ErrorCode, Internal)                                          \
    OP(30, IntLogin, UserInfo, ErrorCode, Internal)                                                     \
    OP(31, IntCancelLogin, IntKey, ErrorCode, Internal)                                                 \
    OP(32, IntLogout, IntKey, ErrorCode, Internal)                                                      \
    OP(33, IntRestartDriver, State, ErrorCode, Internal)                                                \
    OP(34, IntGetPartitionInfo, IntKey, PartitionInfo, Internal)                                        \
    OP(35, IntGetLoginState, IntKey, LoginState, Internal)                                              \
    OP(36, IntGetUserInfo, IntKey, UserInfo, Internal)                                                  \
    OP(37, IntRestartEngine, IntKey, ErrorCode, Internal)                                               \
    OP(38, IntRemoveProfiles, SsidVec, Status, Internal)                                                \
    OP(39, IntGetAppSrv, IntKey, AppSrv, Internal)                                                      \
    OP(40, IntGetClientPrefs, IntKey, ClientPrefs, Internal)                                            \
    OP(41, IntGetClientVersionUpdate, IntKey, ClientVersionUpdate, Internal)                            \
    OP(42, IntGetRetrievePasswordStatus, IntKey, Status, Internal)                                      \
    OP(43, GetGeneralInfo, IntKey, GeneralInfo, Public)                                                 \
    OP(44, IntSetAutoLoginCredDlgOpen, AutoLoginState, ErrorCode, Internal)                             \
    OP(45, IntSetAutoLoginCredDlgState, AutoLoginState, ErrorCode, Internal)                            \
    OP(46, IntRemoveAutoLoginCred, AutoLoginGetCred, ErrorCode, Internal)                               \
    OP(47, IntGetAutoLoginCred, AutoLoginGetCred, AutoLoginCred, Internal)                              \
    OP(48, IntSetAutoLoginCred, AutoLoginCred, ErrorCode, Internal)                                     \
    OP(49, IntGetIsAutoLoginCredSet, Bssid, State, Internal)                                            \
    OP(50, IntGetAutoLoginMsg, IntKey, AutoLoginMsg, Internal)                                          \
    OP(51, IntSetIsToolbarInstalled, State, ErrorCode, Internal)                                        \
    OP(52, IntGetOpenBrowserInfo, IntKey, OpenBrowserInfo, Internal)                                    \
    OP(53, IntSetTechWinState, State, ErrorCode, Internal)                                              \
    OP(54, IntGetTechWinReport, IntKey, TechWinReport, Internal)                                        \
    OP(55, IntSetPreferences, Preferences, ErrorCode, Internal)                                         \
    OP(56, IntGetConfirmationData, IntKey, ApData, Internal)                                            \
    OP(57, IntSetConfirmationData, ConfirmationData, ErrorCode, Internal)                               \
    OP(58, IntSetForceTopology, IntKey, ErrorCode, Internal)                                            \
    OP(59, KeepAlive, IntKey, ErrorCode, Public)                                                        \
    OP(60, IntKeepAlive, IntKey, ErrorCode, Internal)                                                   \
    OP(61, IntSetBrowserOpen, BrowserOpen, ErrorCode, Internal)                                         \
    OP(62, IntGetPremiumNotifData, IntKey, PremiumNotificationData, Internal)                           \
    OP(63, IntGetAutoConnectList, IntKey, AutoConnectVec, Internal)                                     \
    OP(64, IntAddProfile, Profile, Status, Internal)                                                    \
    OP(65, IntGetProfiles, IntKey, SsidVec, Internal)                                                   \
    OP(66, RegisterCallbacks, IntKey, ErrorCode, Public)                                                \
    OP(67, UnRegisterCallbacks, IntKey, ErrorCode, Public)
// clang-format on

namespace zuvo::zuvoeng {

// Which sessions may call an operation.
enum class EOperationAccess {
    Session,   // Init and DeInit: they open and close sessions, no session check
    Public,    // every open session
    Internal,  // only sessions opened as internal
};

// One row of the table without its value types, for code that needs the
// operations as data (the DISPID map of the COM object, the tests).
struct SOperationInfo {
    int dispid;
    const char* name;
    const char* request;  // value class name without its leading C
    const char* result;
    EOperationAccess access;
};

#define ZUVO_ENG_OPERATION_INFO(id, Name, In, Out, Access) {id, #Name, #In, #Out, EOperationAccess::Access},
inline constexpr SOperationInfo kOperations[] = {ZUVO_ENG_OPERATIONS(ZUVO_ENG_OPERATION_INFO)};
#undef ZUVO_ENG_OPERATION_INFO

inline constexpr size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];
static_assert(kOperationCount == 67, "the engine interface has 67 operations");

// The row of a DISPID, or null.
constexpr const SOperationInfo* FindOperation(int dispid) {
    return dispid >= 1 && static_cast<size_t>(dispid) <= kOperationCount && kOperations[dispid - 1].dispid == dispid
               ? &kOperations[dispid - 1]
               : nullptr;
}

}  // namespace zuvo::zuvoeng
