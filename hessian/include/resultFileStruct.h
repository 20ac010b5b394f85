// One partition file that the topology reply asks the client to fetch: the
// engine fetches url followed by fileName.
#pragma once

#include <string>

namespace zuvo_protocol {

struct resultFileStruct {
    std::u16string fileName;  // from "pidName"
    std::u16string url;       // from "url"
};

}  // namespace zuvo_protocol
