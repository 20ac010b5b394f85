// Trace ids of the connection manager's files (module 4, source-file id 40).
#pragma once

#include "EngineTrace.h"

namespace NConnectionMgrTrace {
constexpr unsigned FILE_ID = NEngineTrace::FILE_CONNECTION_MGR;

// Messages and the scan cycle.
constexpr unsigned MSG_NULL_MESSAGE = 232;  // error
constexpr unsigned MSG_ON_SCAN = 233;
constexpr unsigned MSG_ON_TIMER = 234;
constexpr unsigned MSG_ON_CONNECT_AUTO = 235;
constexpr unsigned MSG_ON_MANUAL_MODE = 236;
constexpr unsigned MSG_ON_CONNECT_AP = 237;
constexpr unsigned MSG_ON_DISCONNECT = 238;
constexpr unsigned MSG_ON_IDLE_MODE = 239;
constexpr unsigned MSG_ON_SCAN_NEXT = 240;  // "%d|" status
constexpr unsigned MSG_ON_DISCLAIMER = 241;
constexpr unsigned MSG_ON_RESTART_DRIVER = 242;
constexpr unsigned MSG_ON_RESTART_ENGINE = 243;
constexpr unsigned MSG_ON_DETECTORS_STOPPED = 244;
constexpr unsigned MSG_NULL_PAYLOAD = 245;   // error
constexpr unsigned MSG_TIMER_MESSAGE = 246;  // "%d|%d|" kind, id
constexpr unsigned MSG_KILL_TIMER = 156;     // "%d|" id
constexpr unsigned MSG_NO_TIMER = 157;       // warning
constexpr unsigned MSG_STOP_SCANNING = 158;
constexpr unsigned MSG_SCAN_TIMER = 159;       // "%d|" id
constexpr unsigned MSG_COMMAND_PENDING = 160;  // "%d|" where: 0 timer, 1 arm, 2 evaluate
constexpr unsigned MSG_STALE_TIMER = 161;      // error "%d|%d|" expired, armed
constexpr unsigned MSG_SCAN_NOW = 162;
constexpr unsigned MSG_REQUEST_SCAN = 163;           // "%d|" kind
constexpr unsigned MSG_DRIVER_STATUS = 164;          // "%d|%d|" stored, new
constexpr unsigned MSG_DRIVER_STATUS_CHANGED = 165;  // "%d|%d|"
constexpr unsigned MSG_RECONFIGURE = 166;            // warning "%d|"
constexpr unsigned MSG_SCAN_STATUS = 167;            // "%d|%d|" kind, status
constexpr unsigned MSG_SCAN_READ_FAILED = 168;       // error "%d|"
constexpr unsigned MSG_FIRST_SERVER_CONNECT = 169;
constexpr unsigned MSG_EVALUATE = 170;   // "%d|" after a scan
constexpr unsigned MSG_SCAN_NEXT = 171;  // "%d|" status posted
constexpr unsigned MSG_EVALUATE_HELD = 172;
constexpr unsigned MSG_EVALUATION_INPUTS = 186;  // "%d|%d|%d|" default exists, disconnected, ever set
constexpr unsigned MSG_EVALUATION_BSSIDS = 187;  // "%s|%s|%s|" default, adapter, retry
constexpr unsigned MSG_RULE_IDLE = 188;
constexpr unsigned MSG_RULE_LOST = 189;
constexpr unsigned MSG_RULE_DISCONNECT_AGAIN = 190;
constexpr unsigned MSG_RULE_ADOPT = 191;
constexpr unsigned MSG_RULE_DROP = 192;
constexpr unsigned MSG_RULE_CHECK_MANUAL = 193;
constexpr unsigned MSG_RULE_CHOOSE = 194;       // "%d|" rule 4 or 8
constexpr unsigned MSG_ARM_TIMER = 215;         // "%d|%d|%d|" id, kind, period
constexpr unsigned MSG_ARM_TIMER_FAILED = 216;  // error
constexpr unsigned MSG_TIMER_ID_CHANGE = 227;   // "%d|%d|"
constexpr unsigned MSG_PREPARE_FOR_COMMAND = 270;
constexpr unsigned MSG_COMMAND_CLEARED = 271;
constexpr unsigned MSG_WATCHDOG_WAIT = 272;  // "%d|" milliseconds
constexpr unsigned MSG_WATCHDOG_SCAN = 273;  // error "%u|" since the last scan

// Choosing, connecting and roaming.
constexpr unsigned MSG_CHECK_MANUAL = 173;
constexpr unsigned MSG_CHECK_MANUAL_ROAM = 175;
constexpr unsigned MSG_CHECK_MANUAL_APS = 176;  // "%s|%s|" manual and default SSID
constexpr unsigned MSG_CHOOSE = 174;
constexpr unsigned MSG_CHOOSE_MANUAL = 177;
constexpr unsigned MSG_CHOOSE_MANUAL_GONE = 178;
constexpr unsigned MSG_CHOOSE_AUTO = 179;  // "%u|" list size
constexpr unsigned MSG_CHOOSE_SWITCH_TO_AUTO = 180;
constexpr unsigned MSG_CHOOSE_DISCONNECT = 181;
constexpr unsigned MSG_CHOOSE_MANUAL_AP = 182;  // "%s|"
constexpr unsigned MSG_CHOOSE_ROUND_OVER = 183;
constexpr unsigned MSG_CHOOSE_CANDIDATE = 184;     // "%s|"
constexpr unsigned MSG_CHOOSE_NO_CANDIDATE = 185;  // warning
constexpr unsigned MSG_SELECT_NULL_ENTRY = 259;    // error
constexpr unsigned MSG_SELECT_PENDING = 260;
constexpr unsigned MSG_SELECT_NOT_AUTO = 261;   // "%s|"
constexpr unsigned MSG_SELECT_UNTRIED = 262;    // "%s|"
constexpr unsigned MSG_SELECT_FAVOURITE = 265;  // "%s|%d|" SSID, trial count
constexpr unsigned MSG_SELECT_SKIPPED = 266;    // "%s|%d|"
constexpr unsigned MSG_SELECT_EXHAUSTED = 268;
constexpr unsigned MSG_SELECT_CHOSEN = 269;    // "%s|%d|" SSID, roam index
constexpr unsigned MSG_CONNECT_TO_AP = 195;    // "%d|" adopt
constexpr unsigned MSG_CONNECT_NULL_AP = 196;  // error
constexpr unsigned MSG_CONNECT_MANUAL_TARGET = 197;
constexpr unsigned MSG_PREMIUM = 198;
constexpr unsigned MSG_PREMIUM_NO_ACCOUNT = 199;
constexpr unsigned MSG_PREMIUM_ACCOUNT = 200;
constexpr unsigned MSG_PREMIUM_ALWAYS = 201;
constexpr unsigned MSG_PREMIUM_NO_MESSAGE = 202;  // error
constexpr unsigned MSG_PREMIUM_NO_CLIENT = 203;   // warning
constexpr unsigned MSG_PREMIUM_DEFERRED = 204;    // warning "%d|%d|" deferrals and 2
constexpr unsigned MSG_CONNECT_PARAMS = 205;      // "%s|%d|%d|" SSID, associate, preferred
constexpr unsigned MSG_CONNECT_STATUS = 206;      // "%d|"
constexpr unsigned MSG_CONNECT_RESULT = 207;      // "%d|"
constexpr unsigned MSG_CONNECT_HELD = 209;
constexpr unsigned MSG_RESULT = 208;            // "%s|%d|" BSSID, status
constexpr unsigned MSG_RESULT_CONNECTED = 210;  // "%s|" SSID
constexpr unsigned MSG_RESULT_MANUAL_FOLLOWS = 211;
constexpr unsigned MSG_RESULT_FAILED = 212;  // "%d|"
constexpr unsigned MSG_RESULT_RESCAN = 213;
constexpr unsigned MSG_CONNECTION_LOST = 214;
constexpr unsigned MSG_ADOPT = 228;
constexpr unsigned MSG_ADOPT_ADAPTER = 99;   // "%d|%d|" has a BSSID, differs from the default
constexpr unsigned MSG_ADOPT_TARGET = 100;   // "%d|%d|" target known, adopt
constexpr unsigned MSG_ADOPT_SSID = 229;     // "%s|%s|" SSID and BSSID of the adapter
constexpr unsigned MSG_ADOPT_DONE = 230;     // "%d|"
constexpr unsigned MSG_ADOPT_IN_IDLE = 231;  // "%d|" left idle mode
constexpr unsigned MSG_DROP_DEFAULT = 287;
constexpr unsigned MSG_AUTO_MODE = 248;

// Disconnection.
constexpr unsigned MSG_DISCONNECT = 217;  // "%d|" enter disconnected mode
constexpr unsigned MSG_DISCONNECT_ADAPTER_AP = 218;
constexpr unsigned MSG_DISCONNECT_NO_AP = 219;
constexpr unsigned MSG_DISCONNECT_AP = 220;
constexpr unsigned MSG_DISCONNECT_WISPR = 221;  // "%s|" SSID
constexpr unsigned MSG_LOGOFF_URL = 222;        // "%s|"
constexpr unsigned MSG_LOGOFF_FAILED = 223;     // error
constexpr unsigned MSG_LOGOFF_DONE = 224;
constexpr unsigned MSG_DISCONNECTED = 225;
constexpr unsigned MSG_DISCONNECT_FAILED = 226;  // warning "%d|"

// The user's commands, the detectors' report and the resume.
constexpr unsigned MSG_CMD_CONNECT_AUTO = 247;  // error level, as the product logs the command
constexpr unsigned MSG_CMD_MANUAL_MODE = 249;
constexpr unsigned MSG_CMD_MANUAL_ON_DEFAULT = 250;  // "%s|" SSID
constexpr unsigned MSG_CMD_MANUAL_NO_DEFAULT = 251;
constexpr unsigned MSG_CMD_DISCONNECT = 252;
constexpr unsigned MSG_CMD_IDLE_MODE = 253;
constexpr unsigned MSG_CMD_CONNECT_AP = 254;
constexpr unsigned MSG_CMD_CONNECT_AP_BSSID = 255;    // "%s|" BSSID
constexpr unsigned MSG_CMD_CONNECT_AP_UNKNOWN = 256;  // error
constexpr unsigned MSG_CMD_CONNECT_AP_TARGET = 257;   // "%s|" SSID
constexpr unsigned MSG_CMD_CONNECT_AP_LEFT = 258;     // "%s|" SSID of the access point left
constexpr unsigned MSG_CMD_DISCLAIMER = 274;          // "%s|%d|%d|" BSSID, answer, disconnect
constexpr unsigned MSG_CMD_DISCLAIMER_DECLINED = 275;
constexpr unsigned MSG_CMD_DISCLAIMER_ACCEPTED = 276;  // "%s|" SSID
constexpr unsigned MSG_DELETE_PROFILE = 277;           // "%s|" SSID
constexpr unsigned MSG_DELETE_PROFILE_STATUS = 278;    // "%d|"
constexpr unsigned MSG_CMD_DISCLAIMER_REFRESH = 279;
constexpr unsigned MSG_CMD_DISCLAIMER_OTHER = 280;   // warning "%d|"
constexpr unsigned MSG_CMD_DISCLAIMER_UNKNOWN = 98;  // warning
constexpr unsigned MSG_CMD_RESTART_DRIVER = 281;
constexpr unsigned MSG_POWER_RESUME = 282;
constexpr unsigned MSG_POWER_RESUME_AUTO = 283;
constexpr unsigned MSG_CMD_RESTART_ENGINE = 284;
constexpr unsigned MSG_DETECTORS_STOPPED = 285;     // "%d|" AP change
constexpr unsigned MSG_DETECTORS_GAVE_UP_AP = 286;  // "%s|" SSID
}  // namespace NConnectionMgrTrace

#define CMGR_TRACE(level, id, ...) \
    ENGINE_TRACE(LOG_MODULE_CONNECTION_MGR, NConnectionMgrTrace::FILE_ID, level, id, __VA_ARGS__)
