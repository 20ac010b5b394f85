/*
 * Copies a GIF from the skin bundle into a movable global block and lets the picture control load
 * it from there.
 */
#include "SkinAnimation.h"

#include <cstring>

#include "NResMan.h"
#include "platform/ui/Resources.h"

bool LoadSkinAnimation(CPictureEx& picture, UINT gifId) {
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!zuvo::res::ResourceBytes(NResMan::GetSkinHandle(), MAKEINTRESOURCEW(gifId), u"GIF", &bytes, &size) || !bytes ||
        size == 0)
        return false;
    // The picture copies the block it is given.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return false;
    bool loaded = false;
    if (void* target = GlobalLock(block)) {
        std::memcpy(target, bytes, size);
        GlobalUnlock(block);
        loaded = picture.Load(block, size);
    }
    // Reached whether or not the lock and the load succeeded, so the temporary block is freed on
    // every path after its allocation.
    GlobalFree(block);
    return loaded;
}
