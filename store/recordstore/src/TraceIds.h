// Source-file ids of the RecordStore library in trace records.
#pragma once

namespace NRecordStoreTrace {
constexpr unsigned FILE_TOPOLOGY_RECORDS = 320;
constexpr unsigned FILE_AP_INFO = 321;
constexpr unsigned FILE_RECORD_STORE_UTILS = 322;
constexpr unsigned FILE_ZUVO_INI = 323;
constexpr unsigned FILE_NETWORK_PROFILES = 324;
constexpr unsigned FILE_RUNTIME_DATABASE = 325;
constexpr unsigned FILE_AP_CACHE = 326;
constexpr unsigned FILE_PARTITIONS_DATABASE = 327;
constexpr unsigned FILE_PROVIDERS = 328;
constexpr unsigned FILE_TRUSTED_FILES = 329;
constexpr unsigned FILE_AUTO_LOGIN = 330;
constexpr unsigned FILE_PROVIDER_AUTO_LOGIN = 331;
// The managers list keeps the file id its trace records have always had.
constexpr unsigned FILE_WIFI_MANAGERS = 312;
}  // namespace NRecordStoreTrace
