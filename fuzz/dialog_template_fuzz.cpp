// Dialog templates come from resource bundles beside the programs: every
// count, text and creation-data length in them is checked against the
// resource's size before it is read.
#include <cstddef>
#include <cstdint>

#include "platform/ui/Dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::ui::DialogLayout layout;
    if (!zuvo::ui::ReadDialogTemplate(data, size, layout)) return 0;
    size_t sum = layout.caption.size() + layout.face.size();
    for (const zuvo::ui::DialogItem& item : layout.items) {
        sum += item.className.size() + item.text.size();
        for (WORD i = 0; i < item.dataSize; ++i) sum += item.data[i];
    }
    return static_cast<int>(sum & 0);
}
