// The one table of the engine-interface values: every class of namespace
// zuvo::zuvoeng with its fields in field order. A field's position is its
// field number, its row in the field matrix, its argument position in the
// value constructor and the order of the text and XML forms; change nothing
// here without knowing that both sides of the engine interface change with it.
//
// Each entry is F(Accessor, element, kind, show) (see ZuvoEngValue.h):
//   Accessor  stem of the five accessors (GetBssid, SetBssid, ...)
//   element   the XML element, and behind "m_" the text-form label
//   kind      Narrow, Wide, Bool, Int, Long, Float, Double, UInt64, Enum<E>,
//             Value<C>, Values<C> or Strings
//   show      Shown, Masked (secrets and session keys) or MaskedCmp
#pragma once

// clang-format off
// Every class, each after the classes it holds.
#define ZUVO_ENG_VALUE_CLASSES(X)                                                                       \
    X(ApInfo) X(ApInfoExt) X(ApInfoVec) X(ApInfoExtVec) X(ApLocation) X(ApType) X(Ssid) X(Bssid)        \
    X(ZuvoStatus) X(State) X(Bandwidth) X(ConnectionMode) X(ConnectionStatus) X(StartupMode)            \
    X(ZuvoVersion) X(OtherWifiManager) X(IntKey) X(UserInfo) X(PartitionInfo) X(LoginState) X(AppSrv)   \
    X(ClientPrefs) X(ClientVersionUpdate) X(Status) X(GeneralInfo) X(AutoLoginCred) X(AutoLoginState)   \
    X(AutoLoginMsg) X(OpenBrowserInfo) X(TechWinDriverReport) X(TechWinHTTPReport)                      \
    X(TechWinServerReport) X(TechWinProtocolReport) X(TechWinDownloadReport) X(TechWinApReport)         \
    X(TechWinGeneralReport) X(TechWinReport) X(Preferences) X(ApData) X(ConfirmationData) X(ErrorCode)  \
    X(BrowserOpen) X(PremiumNotificationData) X(AutoConnectVec) X(Profile) X(AutoLoginGetCred)          \
    X(SsidVec)

// ---- Access points ----

// One access point as SDK clients see it.
#define ZUVO_FIELDS_ApInfo(F, S)                                                                        \
    F(Bssid, bssid, Narrow, Shown) S()              /* 12 lower-case hex digits */                      \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(EncType, enc_type, Enum<EENC_TYPE>, Shown) S()                                                    \
    F(EncKey, enc_key, Wide, Masked) S()            /* network key */                                   \
    F(ApType, ap_type, Enum<EAP_TYPE>, Shown) S()                                                       \
    F(IsPrefered, is_prefered, Bool, Shown) S()     /* spelled with one r here */                       \
    F(IntKey, int_key, Narrow, Masked) S()          /* session key */                                   \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

// One access point with everything the engine knows of it.
#define ZUVO_FIELDS_ApInfoExt(F, S)                                                                     \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(Aging, aging, Int, Shown) S()                                                                     \
    F(NumOfConnectedUsers, num_of_connected_users, Int, Shown) S()                                      \
    F(CnrId, cnr_id, Long, Shown) S()                                                                   \
    F(NormalRssi, normal_rssi, Float, Shown) S()    /* the only VT_R4 field */                          \
    F(Lat, lat, Double, Shown) S()                                                                      \
    F(Long, long, Double, Shown) S()                                                                    \
    F(EncType, enc_type, Enum<EENC_TYPE>, Shown) S()                                                    \
    F(IsWispr, is_wispr, Bool, Shown) S()                                                               \
    F(ApType, ap_type, Enum<EAP_TYPE_EXT>, Shown) S()                                                   \
    F(ApInfo, ap_info, Enum<EAP_INFO>, Shown) S()                                                       \
    F(ConnectionType, connection_type, Enum<ECONNECTION_TYPE>, Shown) S()                               \
    F(EncKey, enc_key, Wide, Masked) S()            /* network key: a secret in every text form */      \
    F(ApCategory, ap_category, Enum<EAP_CATEGORY>, Shown) S()                                           \
    F(ApLoginType, ap_login_type, Enum<EAP_LOGIN_TYPE>, Shown) S()                                      \
    F(ApCost, ap_cost, Enum<EAP_COST>, Shown) S()                                                       \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown) S()  /* field 17, not the last */                \
    F(ConnectionStatus, connection_status, Enum<ECONNECTION_STATUS>, Shown) S()                         \
    F(IsPreferred, is_preferred, Bool, Shown) S()   /* spelled with two r here */                       \
    F(Premium, premium, Bool, Shown) S()                                                                \
    F(Provider, provider, Wide, Shown) S()                                                              \
    F(AdHoc, ad_hoc, Bool, Shown) S()                                                                   \
    F(HaveProfile, have_profile, Bool, Shown)

#define ZUVO_FIELDS_ApInfoVec(F, S)                                                                     \
    F(ApInfoVec, ap_info_vec, Values<CApInfo>, Shown) S()                                               \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ApInfoExtVec(F, S)                                                                  \
    F(ApInfoExtVec, ap_info_ext_vec, Values<CApInfoExt>, Shown) S()                                     \
    F(LatestPartitionSize, latest_partition_size, Long, Shown) S()                                      \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ApLocation(F, S)                                                                    \
    F(Lat, lat, Double, Shown) S()                                                                      \
    F(Long, long, Double, Shown) S()                                                                    \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ApType(F, S)                                                                        \
    F(ApType, ap_type, Enum<EAP_TYPE>, Shown) S()                                                       \
    F(IntKey, int_key, Narrow, Masked)

// Network name, session key, network key: the order both sides of a
// connect request rely on.
#define ZUVO_FIELDS_Ssid(F, S)                                                                          \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(EncKey, enc_key, Wide, Masked)

#define ZUVO_FIELDS_Bssid(F, S)                                                                         \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(EncKey, enc_key, Wide, Masked)

// ---- Engine state ----

#define ZUVO_FIELDS_ZuvoStatus(F, S)                                                                    \
    F(AdapterEnabled, adapter_enabled, Bool, Shown) S()                                                 \
    F(OtherWifiManager, other_wifi_manager, Bool, Shown) S()                                            \
    F(WifiServiceStarted, wifi_service_started, Bool, Shown) S()                                        \
    F(LanConnected, lan_connected, Bool, Shown) S()                                                     \
    F(WifiServiceEnabled, wifi_service_enabled, Bool, Shown) S()                                        \
    F(InternetConnected, internet_connected, Bool, Shown) S()                                           \
    F(MeasuredInternet, measured_internet, Bool, Shown) S()                                             \
    F(MeasuredBw, measured_bw, Bool, Shown) S()                                                         \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown) S()  /* field 8 of 12 */                         \
    F(DhcpServiceStarted, dhcp_service_started, Bool, MaskedCmp) S()                                    \
    F(HotspotGate, hotspot_gate, Bool, Shown) S()                                                       \
    F(PremiumUser, premium_user, Bool, Shown)

#define ZUVO_FIELDS_State(F, S)                                                                         \
    F(State, state, Bool, Shown) S()                                                                    \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_Bandwidth(F, S)                                                                     \
    F(Bandwidth, bandwidth, Long, Shown) S()                                                            \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ConnectionMode(F, S)                                                                \
    F(ConnectionMode, connection_mode, Enum<ECONNECTION_MODE>, Shown) S()                               \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ConnectionStatus(F, S)                                                              \
    F(ConnectionStatus, connection_status, Enum<ECONNECTION_STATUS>, Shown) S()                         \
    F(ApInfo, ap_info, Value<CApInfo>, Shown) S()                                                       \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_StartupMode(F, S)                                                                   \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(StartupMode, startup_mode, Enum<ESTARTUP_MODE>, Shown) S()                                        \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ZuvoVersion(F, S)                                                                   \
    F(Version, version, Long, Shown) S()            /* 3930 for "3.9.3.0" */                            \
    F(VersionStr, version_str, Narrow, Shown) S()                                                       \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_OtherWifiManager(F, S)                                                              \
    F(OtherWifiManager, other_wifi_manager, Narrow, Shown) S()                                          \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_IntKey(F, S)                                                                        \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(IsInternal, is_internal, Bool, Shown) S()                                                         \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

// ---- Accounts and the client ----

#define ZUVO_FIELDS_UserInfo(F, S)                                                                      \
    F(Email, email, Narrow, Shown) S()                                                                  \
    F(Password, password, Narrow, Masked) S()                                                           \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(NickName, nick_name, Narrow, Shown) S()                                                           \
    F(WhoSee, who_see, Enum<EPRIVACY_LEVEL>, Shown) S()                                                 \
    F(WhoSeeFriends, who_see_friends, Enum<EPRIVACY_LEVEL>, Shown) S()                                  \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_PartitionInfo(F, S)                                                                 \
    F(Pid, pid, Long, Shown) S()                                                                        \
    F(Timestamp, timestamp, UInt64, Shown) S()      /* carried by the matrix only */                    \
    F(Size, size, Long, Shown) S()                                                                      \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_LoginState(F, S)                                                                    \
    F(LoginState, login_state, Enum<ELOGIN_STATE>, Shown) S()                                           \
    F(Status, status, Long, Shown) S()                                                                  \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_AppSrv(F, S)                                                                        \
    F(AppSrvIpAddr, app_srv_ip_addr, Narrow, Shown) S()                                                 \
    F(AppSrvPort, app_srv_port, Int, Shown) S()                                                         \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ClientPrefs(F, S)                                                                   \
    F(ClientId, client_id, Long, Shown) S()                                                             \
    F(SessionId, session_id, Long, Shown) S()                                                           \
    F(LastUserName, last_user_name, Narrow, Shown) S()                                                  \
    F(UserId, user_id, Long, Shown) S()                                                                 \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ClientVersionUpdate(F, S)                                                           \
    F(ClientVersionUpdate, client_version_update, Enum<ECLIENT_VERSION_UPDATE>, Shown) S()              \
    F(IsInstallerReady, is_installer_ready, Bool, Shown) S()                                            \
    F(InstallerPath, installer_path, Narrow, Shown) S()                                                 \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_Status(F, S)                                                                        \
    F(Status, status, Long, Shown) S()                                                                  \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_GeneralInfo(F, S)                                                                   \
    F(NumOfClients, num_of_clients, Long, Shown) S()                                                    \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

// ---- Auto-login, confirmation and browser ----

#define ZUVO_FIELDS_AutoLoginCred(F, S)                                                                 \
    F(User, user, Narrow, Shown) S()                                                                    \
    F(Password, password, Narrow, Masked) S()                                                           \
    F(Shared, shared, Bool, Shown) S()                                                                  \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown) S()                                              \
    F(Provider, provider, Wide, Shown)

#define ZUVO_FIELDS_AutoLoginState(F, S)                                                                \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(State, state, Bool, Shown) S()                                                                    \
    F(IntKey, int_key, Narrow, Masked)

#define ZUVO_FIELDS_AutoLoginMsg(F, S)                                                                  \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(MsgType, msg_type, Long, Shown) S()                                                               \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_OpenBrowserInfo(F, S)                                                               \
    F(Url, url, Narrow, Shown) S()                                                                      \
    F(Force, force, Bool, Shown) S()                                                                    \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown) S()  /* between force and captive */             \
    F(Captive, captive, Bool, Shown) S()                                                                \
    F(Bssid, bssid, Narrow, Shown)

#define ZUVO_FIELDS_AutoLoginGetCred(F, S)                                                              \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(Provider, provider, Wide, Shown) S()                                                              \
    F(IntKey, int_key, Narrow, Masked)

#define ZUVO_FIELDS_ApData(F, S)                                                                        \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(Mac, mac, Narrow, Shown) S()                                                                      \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_ConfirmationData(F, S)                                                              \
    F(Mac, mac, Narrow, Shown) S()                                                                      \
    F(Data, data, Int, Shown) S()                                                                       \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(Disconnect, disconnect, Bool, Shown)

#define ZUVO_FIELDS_BrowserOpen(F, S)                                                                   \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(Captive, captive, Bool, Shown)

// ---- Technician-window reports ----

#define ZUVO_FIELDS_TechWinHTTPReport(F, S)                                                             \
    F(Description, description, Narrow, Shown) S()                                                      \
    F(Time, time, Narrow, Shown)

// The same two fields as the web-request report, in the other order.
#define ZUVO_FIELDS_TechWinDownloadReport(F, S)                                                         \
    F(Time, time, Narrow, Shown) S()                                                                    \
    F(Description, description, Narrow, Shown)

#define ZUVO_FIELDS_TechWinServerReport(F, S)                                                           \
    F(Time, time, Narrow, Shown) S()                                                                    \
    F(Data, data, Long, Shown) S()                                                                      \
    F(ReportType, report_type, Long, Shown)

#define ZUVO_FIELDS_TechWinDriverReport(F, S)                                                           \
    F(Time, time, Narrow, Shown) S()                                                                    \
    F(Status, status, Long, Shown) S()                                                                  \
    F(AoId, ao_id, Long, Shown) S()                                                                     \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(Details, details, Narrow, Shown) S()                                                              \
    F(ReportType, report_type, Long, Shown) S()                                                         \
    F(AoTime, ao_time, Long, Shown)

#define ZUVO_FIELDS_TechWinProtocolReport(F, S)                                                         \
    F(Time, time, Narrow, Shown) S()                                                                    \
    F(Id, id, Long, Shown) S()                                                                          \
    F(DataSize, data_size, Long, Shown) S()                                                             \
    F(ExpectedLen, expected_len, Long, Shown) S()                                                       \
    F(Result, result, Long, Shown) S()                                                                  \
    F(ReceivedCookie, received_cookie, Narrow, Shown) S()                                               \
    F(ReportType, report_type, Long, Shown) S()                                                         \
    F(BootTime, boot_time, Long, Shown)

// The classifications (ap_info, ap_category, ap_login_type, ap_cost, ap_type)
// are the data store's plain numbers here, written in decimal.
#define ZUVO_FIELDS_TechWinApReport(F, S)                                                               \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(Bssid, bssid, Narrow, Shown) S()                                                                  \
    F(F1Status, f1_status, Long, Shown) S()         /* F1: association */                               \
    F(F1Total, f1_total, Long, Shown) S()                                                               \
    F(F1Success, f1_success, Long, Shown) S()                                                           \
    F(F3Status, f3_status, Long, Shown) S()         /* F3: obtaining an address */                      \
    F(F3Total, f3_total, Long, Shown) S()                                                               \
    F(F3Success, f3_success, Long, Shown) S()                                                           \
    F(ApInfo, ap_info, Int, Shown) S()                                                                  \
    F(ApCategory, ap_category, Int, Shown) S()                                                          \
    F(RoamIndex, roam_index, Long, Shown) S()                                                           \
    F(IsSelected, is_selected, Bool, Shown) S()                                                         \
    F(Accessibility, accessibility, Narrow, Shown) S()                                                  \
    F(Rssi, rssi, Double, Shown) S()                                                                    \
    F(Cnrid, cnrid, Long, Shown) S()                                                                    \
    F(Enc, enc, Narrow, Shown) S()                                                                      \
    F(Aging, aging, Long, Shown) S()                                                                    \
    F(AutoConnect, auto_connect, Bool, Shown) S()                                                       \
    F(Lat, lat, Double, Shown) S()                                                                      \
    F(Long, long, Double, Shown) S()                                                                    \
    F(ApLoginType, ap_login_type, Int, Shown) S()                                                       \
    F(ApCost, ap_cost, Int, Shown) S()                                                                  \
    F(ApType, ap_type, Int, Shown)

#define ZUVO_FIELDS_TechWinGeneralReport(F, S)                                                          \
    F(GateKeeperServer, gate_keeper_server, Narrow, Shown) S()                                          \
    F(ZuvoServer, zuvo_server, Narrow, Shown) S()                                                       \
    F(InternetStatus, internet_status, Int, Shown) S()                                                  \
    F(SkipNoInternet, skip_no_internet, Int, Shown) S()                                                 \
    F(RoamReason, roam_reason, Int, Shown) S()                                                          \
    F(ApCacheSize, ap_cache_size, Long, Shown) S()                                                      \
    F(VerifiedPartitionInfoVec, verified_partition_info_vec, Values<CPartitionInfo>, Shown) S()         \
    F(RoamTime, roam_time, Long, Shown) S()         /* between the first and second lists */            \
    F(CaptivePartitionInfoVec, captive_partition_info_vec, Values<CPartitionInfo>, Shown) S()           \
    F(CategoryPartitionInfoVec, category_partition_info_vec, Values<CPartitionInfo>, Shown)

#define ZUVO_FIELDS_TechWinReport(F, S)                                                                 \
    F(HttpReportVec, http_report_vec, Values<CTechWinHTTPReport>, Shown) S()                            \
    F(DriverReportVec, driver_report_vec, Values<CTechWinDriverReport>, Shown) S()                      \
    F(ProtocolReportVec, protocol_report_vec, Values<CTechWinProtocolReport>, Shown) S()                \
    F(ServerReportVec, server_report_vec, Values<CTechWinServerReport>, Shown) S()                      \
    F(DownloadReportVec, download_report_vec, Values<CTechWinDownloadReport>, Shown) S()                \
    F(ApReportVec, ap_report_vec, Values<CTechWinApReport>, Shown) S()                                  \
    F(GeneralReport, general_report, Value<CTechWinGeneralReport>, Shown) S()                           \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

// ---- Preferences, profiles, lists and results ----

// The session key is the fourth field; disconnect_timeout follows the two
// automatic internet-detection time-outs.
#define ZUVO_FIELDS_Preferences(F, S)                                                                   \
    F(AutoOther, auto_other, Bool, Shown) S()                                                           \
    F(AutoAccept, auto_accept, Bool, Shown) S()                                                         \
    F(AutoCredentials, auto_credentials, Bool, Shown) S()                                               \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(DetectAccept, detect_accept, Bool, Shown) S()                                                     \
    F(DetectCredentials, detect_credentials, Bool, Shown) S()                                           \
    F(StoreCredentials, store_credentials, Bool, Shown) S()                                             \
    F(ManualConnectTimeout, manual_connect_timeout, Int, Shown) S()                                     \
    F(ManualObtainTimeout, manual_obtain_timeout, Int, Shown) S()                                       \
    F(AutoConnectTimeout, auto_connect_timeout, Int, Shown) S()                                         \
    F(AutoObtainTimeout, auto_obtain_timeout, Int, Shown) S()                                           \
    F(AutoHttpDetectFirstTimeout, auto_http_detect_first_timeout, Int, Shown) S()                       \
    F(AutoHttpDetectTimeout, auto_http_detect_timeout, Int, Shown) S()                                  \
    F(DisconnectTimeout, disconnect_timeout, Int, Shown) S()                                            \
    F(ManualHttpDetectTimeout, manual_http_detect_timeout, Int, Shown) S()                              \
    F(HttpDelayTimeout, http_delay_timeout, Int, Shown)

#define ZUVO_FIELDS_ErrorCode(F, S) F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_PremiumNotificationData(F, S)                                                       \
    F(Ssid, ssid, Wide, Shown) S()                                                                      \
    F(Type, type, Enum<EPREMIUM_NOTIFICATION>, Shown) S()                                               \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_AutoConnectVec(F, S)                                                                \
    F(AutoConnectVec, auto_connect_vec, Strings, Shown) S()                                             \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)

#define ZUVO_FIELDS_Profile(F, S)                                                                       \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(Ssid, ssid, Narrow, Shown) S()                                                                    \
    F(EncType, enc_type, Enum<EENC_TYPE>, Shown) S()                                                    \
    F(AuthType, auth_type, Enum<EAUTH_TYPE>, Shown) S()                                                 \
    F(NetworkType, network_type, Enum<ENETWORK_TYPE>, Shown) S()                                        \
    F(EncKey, enc_key, Wide, Masked)

#define ZUVO_FIELDS_SsidVec(F, S)                                                                       \
    F(IntKey, int_key, Narrow, Masked) S()                                                              \
    F(SsidVec, ssid_vec, Strings, Shown) S()                                                            \
    F(ErrorCode, error_code, Enum<EERROR_CODE>, Shown)
// clang-format on
