// Export marker of the RecordStore library: the data store's records and
// stores, used by the engine, the engine core and the applications.
#pragma once

#define RECORDSTORE_API __attribute__((visibility("default")))
