// XML documents of any shape, each asked an XPath query: the document up to
// the first zero byte, the query after it. Loading and selecting must never
// read or write out of bounds, expand entities or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t zero = input.find('\0');
    std::string doc = input.substr(0, zero);
    std::string query = zero == std::string::npos ? std::string("//*") : input.substr(zero + 1);
    zuvo::shell::XmlDocument xml;
    if (xml.LoadXml(zuvo::text::FromUtf8(doc))) {
        std::vector<zuvo::shell::XmlNode> nodes;
        xml.SelectNodes(zuvo::text::FromUtf8(query), nodes);
        std::u16string out;
        xml.Xml(out);
    }
    return 0;
}
