#include "hessian_wrappers.h"

#include "HessianClassNames.h"

#include <atomic>
#include <utility>

namespace hessian::class_names {

const char kObject[] = "Object";
const char kNull[] = "Null";
const char kRef[] = "Ref";
const char kRemote[] = "Remote";
const char kLong[] = "Long";
const char kInteger[] = "Integer";
const char kBoolean[] = "Boolean";
const char kDate[] = "Date";
const char kBinary[] = "Binary";
const char kDouble[] = "Double";
const char kString[] = "String";
const char kXml[] = "Xml";
const char kList[] = "List";
const char kMap[] = "Map";
const char kFault[] = "Fault";

}  // namespace hessian::class_names

namespace hessian::wrappers {

namespace {

// A plain counter without the cost of a locked increment on every value:
// concurrent increments may lose one, which diagnostics can bear, but
// reading and writing it from several threads is well defined.
class DiagnosticCounter {
public:
    void Add() { m_value.store(m_value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    int64_t Get() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_value{0};
};

DiagnosticCounter g_created;
DiagnosticCounter g_deleted;
DiagnosticCounter g_copied;

}  // namespace

Object::Object() : Object(class_names::kObject) {}

Object::Object(const char* classname) : m_classname(classname) { g_created.Add(); }

Object::Object(const Object& other) : m_classname(other.m_classname) { g_copied.Add(); }

Object& Object::operator=(const Object& other) {
    m_classname = other.m_classname;
    g_copied.Add();
    return *this;
}

Object::~Object() { g_deleted.Add(); }

std::string Object::classname() const { return std::string(m_classname); }

int64_t Object::created() { return g_created.Get(); }
int64_t Object::deleted() { return g_deleted.Get(); }
int64_t Object::copied() { return g_copied.Get(); }

Null::Null() : Object(class_names::kNull) {}
Null::Null(const char* classname) : Object(classname) {}
void* Null::value() { return nullptr; }

Ref::Ref(int /*number*/) : Null(class_names::kRef) {}

Remote::Remote() : Null(class_names::kRemote) {}

Long::Long(int64_t value) : Object(class_names::kLong), m_value(value) {}
Long::Long(const char* classname, int64_t value) : Object(classname), m_value(value) {}

Integer::Integer(int32_t value) : Object(class_names::kInteger), m_value(value) {}

Boolean::Boolean(bool value) : Object(class_names::kBoolean), m_value(value) {}

Date::Date(int64_t milliseconds) : Long(class_names::kDate, milliseconds) {}

Binary::Binary(std::string bytes) : Object(class_names::kBinary), m_value(std::move(bytes)) {}

Double::Double(double value) : Object(class_names::kDouble), m_value(value) {}

String::String(const std::string& value) : String(class_names::kString, value) {}
String::String(std::string&& value) : String(class_names::kString, std::move(value)) {}
String::String(const char* classname, const std::string& value)
    : Object(classname), m_value(value), m_text(m_value.data()), m_size(m_value.size()) {}
String::String(const char* classname, std::string&& value)
    : Object(classname), m_value(std::move(value)), m_text(m_value.data()), m_size(m_value.size()) {}
String::String(char* text, std::size_t size) : String(class_names::kString, text, size) {}
String::String(const char* classname, char* text, std::size_t size) : Object(classname), m_text(text), m_size(size) {}

// A copy owns its text, wherever the original keeps it.
String::String(const String& other)
    : Object(other), m_value(other.m_text, other.m_size), m_text(m_value.data()), m_size(m_value.size()) {}

String& String::operator=(const String& other) {
    if (this != &other) {
        Object::operator=(other);
        m_value.assign(other.m_text, other.m_size);
        m_text = m_value.data();
        m_size = m_value.size();
    }
    return *this;
}

String::~String() = default;

Xml::Xml(const std::string& value) : String(class_names::kXml, value) {}
Xml::Xml(std::string&& value) : String(class_names::kXml, std::move(value)) {}
Xml::Xml(char* text, std::size_t size) : String(class_names::kXml, text, size) {}

List::List(const list_type& values) : Object(class_names::kList), m_values(values) {}
List::List(list_type&& values) : Object(class_names::kList), m_values(std::move(values)) {}

Map::Map(const map_type& values) : Object(class_names::kMap), m_values(values) {}
Map::Map(map_type&& values) : Object(class_names::kMap), m_values(std::move(values)) {}

Fault::Fault(const std::string& code, const std::string& message)
    : Object(class_names::kFault), m_code(code), m_message(message) {}

std::string Fault::value() const { return "HessianFault: {code=" + m_code + ", message=" + m_message + "}"; }

}  // namespace hessian::wrappers
