// Helpers for tests of Hessian values: a text form of a value tree that a
// table of cases can compare, and a deep free (a List or Map does not own
// its elements, so a test frees what a reader built this way).
#pragma once

#include <cstdio>
#include <string>

#include "hessian_wrappers.h"

namespace zuvo::test {

inline void FreeTree(hessian::wrappers::Object* object) {
    using namespace hessian::wrappers;
    if (object == nullptr) return;
    if (auto* list = dynamic_cast<List*>(object)) {
        for (Object* element : list->value()) FreeTree(element);
    } else if (auto* map = dynamic_cast<Map*>(object)) {
        for (auto& entry : map->value()) FreeTree(entry.second);
    }
    delete object;
}

inline std::string QuoteBytes(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// "Integer(5)", "String(\"a\")", "Binary(3:\"\\x01\\x02\\x03\")" (long binaries
// by size only), "List[...]", "Map{key: value, ...}", "Fault(code|message)".
inline std::string Describe(const hessian::wrappers::Object* object) {
    using namespace hessian::wrappers;
    if (object == nullptr) return "nullptr";
    const std::string name = object->classname();
    if (name == "Null" || name == "Ref" || name == "Remote") return name;
    if (name == "Boolean") return static_cast<const Boolean*>(object)->value() ? "Boolean(true)" : "Boolean(false)";
    if (name == "Integer") return "Integer(" + std::to_string(static_cast<const Integer*>(object)->value()) + ")";
    if (name == "Long" || name == "Date")
        return name + "(" + std::to_string(static_cast<const Long*>(object)->value()) + ")";
    if (name == "Double") {
        char text[64];
        std::snprintf(text, sizeof text, "Double(%.17g)", static_cast<const Double*>(object)->value());
        return text;
    }
    if (name == "String" || name == "Xml")
        return name + "(" + QuoteBytes(static_cast<const String*>(object)->value()) + ")";
    if (name == "Binary") {
        std::string bytes = static_cast<const Binary*>(object)->value();
        if (bytes.size() > 16) return "Binary(" + std::to_string(bytes.size()) + ")";
        return "Binary(" + std::to_string(bytes.size()) + ":" + QuoteBytes(bytes) + ")";
    }
    if (name == "List") {
        std::string out = "List[";
        bool first = true;
        for (const Object* element : static_cast<const List*>(object)->value()) {
            if (!first) out += ", ";
            first = false;
            out += Describe(element);
        }
        return out + "]";
    }
    if (name == "Map") {
        std::string out = "Map{";
        bool first = true;
        for (const auto& [key, value] : static_cast<const Map*>(object)->value()) {
            if (!first) out += ", ";
            first = false;
            out += QuoteBytes(key) + ": " + Describe(value);
        }
        return out + "}";
    }
    if (name == "Fault") {
        auto* fault = static_cast<const Fault*>(object);
        return "Fault(" + fault->code() + "|" + fault->message() + ")";
    }
    return "?" + name;
}

}  // namespace zuvo::test
