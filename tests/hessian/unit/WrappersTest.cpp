#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hessian_wrappers.h"
#include "io_exception.h"

using namespace hessian::wrappers;
using hessian::exceptions::io_exception;

namespace {

TEST(HessianWrappers, EachClassCarriesItsName) {
    Object object;
    Null null;
    Ref ref(7);
    Remote remote;
    Long longValue(1);
    Integer integer(1);
    Boolean boolean(true);
    Date date(1);
    Binary binary("b");
    Double dbl(1.0);
    String string("s");
    Xml xml("x");
    List list({});
    Map map({});
    Fault fault("c", "m");
    const std::pair<const Object*, const char*> names[] = {
        {&object, "Object"},   {&null, "Null"},       {&ref, "Ref"},   {&remote, "Remote"}, {&longValue, "Long"},
        {&integer, "Integer"}, {&boolean, "Boolean"}, {&date, "Date"}, {&binary, "Binary"}, {&dbl, "Double"},
        {&string, "String"},   {&xml, "Xml"},         {&list, "List"}, {&map, "Map"},       {&fault, "Fault"},
    };
    for (const auto& [value, name] : names) EXPECT_EQ(value->classname(), name);
    // A copy keeps the name of what it copies.
    Date copy(date);
    EXPECT_EQ(copy.classname(), "Date");
    EXPECT_EQ(ref.value(), nullptr);
    EXPECT_EQ(null.value(), nullptr);
}

TEST(HessianWrappers, ValuesAndConversions) {
    EXPECT_EQ(static_cast<int64_t>(Long(-5)), -5);
    EXPECT_EQ(Date(1234567890123LL).value(), 1234567890123LL);
    EXPECT_EQ(static_cast<int32_t>(Integer(-7)), -7);
    EXPECT_TRUE(static_cast<bool>(Boolean(true)));
    EXPECT_EQ(static_cast<double>(Double(2.5)), 2.5);
    EXPECT_EQ(static_cast<std::string>(String("abc")), "abc");
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_FALSE(String("b") < String("a"));
    Binary binary(std::string("a\0b", 3));
    EXPECT_EQ(binary.value().size(), 3u);
    const char* bytes = binary;
    EXPECT_EQ(std::memcmp(bytes, "a\0b\0", 4), 0);  // followed by a zero byte
    Fault fault("E1", "broken");
    EXPECT_EQ(fault.code(), "E1");
    EXPECT_EQ(fault.message(), "broken");
    EXPECT_EQ(fault.value(), "HessianFault: {code=E1, message=broken}");
}

TEST(HessianWrappers, ContainersDoNotOwnTheirElements) {
    Integer element(3);
    {
        List list({&element, &element});
        Map map({{"a", &element}});
        EXPECT_EQ(list.value().size(), 2u);
        EXPECT_EQ(map.value().at("a"), &element);
    }
    EXPECT_EQ(element.value(), 3);  // still alive: destroying the containers left it alone
}

TEST(HessianWrappers, CountersCountConstructionsCopiesAndDestructions) {
    const int64_t created = Object::created(), copied = Object::copied(), deleted = Object::deleted();
    {
        Integer a(1);
        String b("x");
        Integer c(a);
        c = a;
    }
    EXPECT_EQ(Object::created() - created, 2);
    EXPECT_EQ(Object::copied() - copied, 2);
    EXPECT_EQ(Object::deleted() - deleted, 3);
}

TEST(HessianWrappers, IoExceptionRaisesACopyOfItself) {
    io_exception original("broken reply");
    try {
        original.raise();
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "broken reply");
        EXPECT_NE(&e, &original);
    }
}

}  // namespace
