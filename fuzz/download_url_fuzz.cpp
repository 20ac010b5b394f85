// Download addresses come from the service's servers (partition files named
// in a topology reply): reading one apart must stay inside the text, and the
// name it yields may become a file only when it is plain. The input is the
// address as UTF-16LE units, one byte pair each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DownloadFileUrl.h"

namespace {

// A name the checks let through never leaves its folder.
void CheckPlain(const std::u16string& name) {
    if (name.empty() || name.find(u"..") != std::u16string::npos) abort();
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c < 0x20 || c > 0x7e) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string url;
    for (size_t i = 0; i + 1 < size; i += 2) url.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    NDownloadFileUrl::SUrlParts parts;
    if (NDownloadFileUrl::Parse(url, parts) == NDownloadFileUrl::URL_OK) {
        if (parts.host.empty() || parts.path.empty() || parts.path[0] != u'/') abort();
        if (parts.fileName.size() > url.size() ||
            url.compare(url.size() - parts.fileName.size(), std::u16string::npos, parts.fileName) != 0)
            abort();
    }
    if (NDownloadFileUrl::IsPartitionDownloadName(parts.fileName)) CheckPlain(parts.fileName);
    if (NDownloadFileUrl::IsInstallerFileName(url)) CheckPlain(url);
    if (NDownloadFileUrl::IsPlainFileName(url)) CheckPlain(url);
    return 0;
}
