// The Hessian values: every value of a call or a reply is a separate heap
// object derived from Object. The writer chooses a value's encoding by its
// class name, which each constructor sets, not by its run-time type.
//
// Ownership: a List or a Map points to its elements without owning them;
// destroying it destroys only the container, and whoever created the
// elements deletes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>

#include "HessianApi.h"

namespace hessian {

class hessian_output;
class hessian_input;

namespace wrappers {

class HESSIAN_API Object {
public:
    Object();
    Object(const Object& other);
    Object& operator=(const Object& other);
    virtual ~Object();

    std::string classname() const;

    // Process-wide diagnostic counters: constructions by value, copy
    // constructions and assignments, destructions. Like the plain counters
    // they stand for, an increment may be lost when threads race; they are
    // never used for anything but diagnostics.
    static int64_t created();
    static int64_t deleted();
    static int64_t copied();

protected:
    // The name must outlive the object: a literal.
    explicit Object(const char* classname);

private:
    friend class hessian::hessian_output;
    const char* m_classname;
};

class HESSIAN_API Null : public Object {
public:
    Null();
    // Always a null pointer.
    virtual void* value();

protected:
    explicit Null(const char* classname);
};

// A reference to an earlier object of the same reply. The number it carries
// is not kept: a Ref reads as null.
class HESSIAN_API Ref : public Null {
public:
    explicit Ref(int number);
};

class HESSIAN_API Remote : public Null {
public:
    Remote();
};

class HESSIAN_API Long : public Object {
public:
    explicit Long(int64_t value);
    int64_t value() const { return m_value; }
    operator int64_t() const { return m_value; }

protected:
    Long(const char* classname, int64_t value);

private:
    int64_t m_value;
};

class HESSIAN_API Integer : public Object {
public:
    explicit Integer(int32_t value);
    int32_t value() const { return m_value; }
    operator int32_t() const { return m_value; }

private:
    int32_t m_value;
};

class HESSIAN_API Boolean : public Object {
public:
    explicit Boolean(bool value);
    bool value() const { return m_value; }
    operator bool() const { return m_value; }

private:
    bool m_value;
};

// Milliseconds since 1970-01-01 UTC.
class HESSIAN_API Date : public Long {
public:
    explicit Date(int64_t milliseconds);
};

class HESSIAN_API Binary : public Object {
public:
    explicit Binary(std::string bytes);
    std::string value() const { return m_value; }
    // The bytes, followed by a terminating zero byte.
    operator const char*() const { return m_value.c_str(); }

private:
    friend class hessian::hessian_output;
    std::string m_value;
};

class HESSIAN_API Double : public Object {
public:
    explicit Double(double value);
    double value() const { return m_value; }
    operator double() const { return m_value; }

private:
    double m_value;
};

class HESSIAN_API String : public Object {
public:
    explicit String(const std::string& value);
    explicit String(std::string&& value);
    String(const String& other);
    String& operator=(const String& other);
    ~String() override;

    std::string value() const { return std::string(m_text, m_size); }
    operator std::string() const { return value(); }
    bool operator<(const String& other) const { return text() < other.text(); }
    // The text in place, without a copy.
    std::string_view text() const { return std::string_view(m_text, m_size); }

    // A String the reader builds holds its text in the same allocation,
    // right after the object; every String is allocated and freed as one
    // block of the global allocator, whatever its size.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }

protected:
    String(const char* classname, const std::string& value);
    String(const char* classname, std::string&& value);
    // The text of `size` bytes is stored at `text`, which the caller
    // allocated together with the object.
    String(const char* classname, char* text, std::size_t size);

private:
    friend class hessian::hessian_output;
    friend class hessian::hessian_input;

    String(char* text, std::size_t size);

    std::string m_value;  // the text, unless it sits after the object
    const char* m_text;   // the text, wherever it is
    std::size_t m_size;
};

class HESSIAN_API Xml : public String {
public:
    explicit Xml(const std::string& value);
    explicit Xml(std::string&& value);

private:
    friend class hessian::hessian_input;
    Xml(char* text, std::size_t size);
};

class HESSIAN_API List : public Object {
public:
    using list_type = std::list<Object*>;

    // Copies the pointers, not the objects.
    explicit List(const list_type& values);
    explicit List(list_type&& values);
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    list_type value() const { return m_values; }
    operator list_type() const { return m_values; }
    // The pointers in place, without a copy of the list.
    const list_type& elements() const { return m_values; }

private:
    friend class hessian::hessian_output;
    friend class hessian::hessian_input;
    list_type m_values;
};

class HESSIAN_API Map : public Object {
public:
    using map_type = std::map<std::string, Object*>;

    // Copies the pointers, not the objects.
    explicit Map(const map_type& values);
    explicit Map(map_type&& values);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    map_type value() const { return m_values; }
    operator map_type() const { return m_values; }
    // The entries in place, without a copy of the map.
    const map_type& entries() const { return m_values; }

private:
    friend class hessian::hessian_output;
    friend class hessian::hessian_input;
    map_type m_values;
};

class HESSIAN_API Fault : public Object {
public:
    Fault(const std::string& code, const std::string& message);
    std::string code() const { return m_code; }
    std::string message() const { return m_message; }
    // "HessianFault: {code=<code>, message=<message>}"
    std::string value() const;

private:
    std::string m_code;
    std::string m_message;
};

}  // namespace wrappers
}  // namespace hessian
