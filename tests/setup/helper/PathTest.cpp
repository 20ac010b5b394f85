// The program folder in the machine's PATH: added once at the end, taken
// out as a whole entry with its separators kept right.
#include "HelperLoader.h"
#include "platform/Registry.h"

namespace zuvo::test {
namespace {

constexpr const char16_t* kEnvironmentKey = u"System\\CurrentControlSet\\Control\\Session Manager\\Environment";

class MachinePath : public HelperLibraryTest {
protected:
    static void SetPath(const std::u16string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExW(key, u"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }
    // The value and its type (0 when absent).
    static std::u16string GetPath(DWORD* type = nullptr) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<none>";
        std::u16string value(8192, u'\0');
        DWORD size = static_cast<DWORD>(value.size() * sizeof(char16_t));
        DWORD kind = 0;
        LONG rc = RegQueryValueExW(key, u"Path", nullptr, &kind, reinterpret_cast<BYTE*>(value.data()), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return u"<none>";
        if (type) *type = kind;
        value.resize(size / sizeof(char16_t));
        while (!value.empty() && value.back() == u'\0') value.pop_back();
        return value;
    }
};

constexpr const char16_t* kFolder = u"C:\\Program Files\\Zuvo";

TEST_F(MachinePath, RemovalTakesTheWholeEntryAndKeepsTheSeparatorsRight) {
    struct Row {
        const char16_t* before;
        const char16_t* after;
    };
    const Row rows[] = {
        {u"C:\\a;C:\\Program Files\\Zuvo;C:\\b", u"C:\\a;C:\\b"},  // between two entries
        {u"C:\\Program Files\\Zuvo;C:\\b", u";C:\\b"},             // first: the rest keeps its separator
        {u"C:\\a;C:\\Program Files\\Zuvo", u"C:\\a"},              // last
        {u"C:\\Program Files\\Zuvo", u""},                         // alone
        {u"C:\\a;C:\\b", u"C:\\a;C:\\b"},                          // absent
        {u"C:\\Program Files\\Zuvo2\\bin;C:\\b", u"C:\\Program Files\\Zuvo2\\bin;C:\\b"},  // inside another name
        {u"C:\\Program Files\\Zuvo2\\bin;c:\\program files\\zuvo;C:\\b",
         u"C:\\Program Files\\Zuvo2\\bin;C:\\b"},  // case ignored, the whole entry found after a longer one
    };
    for (const Row& row : rows) {
        SetPath(row.before);
        CallInt("UnRegisterZuvoPath");
        DWORD type = 0;
        EXPECT_EQ(GetPath(&type), row.after) << zuvo::text::ToUtf8(row.before);
        EXPECT_EQ(type, REG_EXPAND_SZ);
    }
}

TEST_F(MachinePath, RegistrationAddsTheFolderOnceAtTheEnd) {
    struct Row {
        const char16_t* before;
        const char16_t* after;
    };
    const Row rows[] = {
        {u"C:\\a;C:\\b", u"C:\\a;C:\\b;C:\\Program Files\\Zuvo"},
        {u"C:\\a;c:\\PROGRAM FILES\\zuvo;C:\\b", u"C:\\a;c:\\PROGRAM FILES\\zuvo;C:\\b"},
        {u"C:\\Program Files\\Zuvo2\\bin", u"C:\\Program Files\\Zuvo2\\bin;C:\\Program Files\\Zuvo"},
    };
    for (const Row& row : rows) {
        SetPath(row.before);
        CallInt("RegisterZuvoPath");
        CallInt("RegisterZuvoPath");
        EXPECT_EQ(GetPath(), row.after) << zuvo::text::ToUtf8(row.before);
    }
    // Registered, then removed: the value as it was.
    SetPath(u"C:\\a");
    CallInt("RegisterZuvoPath");
    CallInt("UnRegisterZuvoPath");
    EXPECT_EQ(GetPath(), u"C:\\a");
}

// A value the plug-in cannot read whole is left as it is, and so is a
// machine without the value.
TEST_F(MachinePath, AValueTooLongToReadIsLeftAsItIs) {
    const auto log = MakeWizardLog();
    std::u16string longPath = u"C:\\a;" + std::u16string(kFolder) + u";";
    longPath += std::u16string(2048 - longPath.size(), u'x');
    SetPath(longPath);
    CallInt("UnRegisterZuvoPath");
    CallInt("RegisterZuvoPath");
    EXPECT_EQ(GetPath(), longPath);
    EXPECT_EQ(LogLines(log).size(), 2u);
    EXPECT_EQ(LogLines(log).front().rfind("The machine PATH cannot be read", 0), 0u) << LogLines(log).front();

    // One character shorter fits, terminator and all.
    longPath.pop_back();
    SetPath(longPath);
    CallInt("UnRegisterZuvoPath");
    EXPECT_EQ(GetPath(), u"C:\\a;" + std::u16string(2047 - 5 - std::u16string(kFolder).size() - 1, u'x'));
}

}  // namespace
}  // namespace zuvo::test
