// Export marker of the Bloom library: the partition filter files and their
// cache manager, used by the data store's partitions database.
#pragma once

#define BLOOM_API __attribute__((visibility("default")))
