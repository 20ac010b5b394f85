// Export marker of the VariantKit library: the SAFEARRAY and VARIANT helpers
// on which the engine-interface value codec builds its matrices.
#pragma once

#define VARIANTKIT_API __attribute__((visibility("default")))
