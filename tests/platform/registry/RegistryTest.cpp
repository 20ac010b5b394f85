#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/Registry.h"

namespace {

class Registry : public zuvo::test::MachineRootTest {
protected:
    HKEY Create(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS);
        return key;
    }
    static LONG SetString(HKEY key, const char16_t* name, const std::u16string& text) {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * 2));
    }
    static LONG SetDword(HKEY key, const char16_t* name, DWORD v) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
};

TEST_F(Registry, KeysAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\telvora\\ZUVO\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(SetDword(key, u"Diag Mode", 1), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\TELVORA", 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR name[32];
    DWORD chars = 32;
    ASSERT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Zuvo");
    EXPECT_EQ(chars, 4u);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"DIAG MODE", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(v, 1u);
    RegCloseKey(key);
    // The other hive does not see it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QueryFollowsTheSizeRules) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Sizes");
    ASSERT_EQ(SetString(key, u"Text", u"abc"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Size probe without a buffer.
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, REG_SZ);
    // Too small: the needed size comes back.
    BYTE buf[16] = {};
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    size = 8;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"abc");
    // A buffer without its size is refused; an absent value is not found.
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The default value answers to a null and to an empty name.
    ASSERT_EQ(SetString(key, nullptr, u"dflt"), ERROR_SUCCESS);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    RegCloseKey(key);
}

// Values read together (many of one key, one after another) are answered as
// each would be read alone: every size rule, names in any case, the default
// value, an empty value, a value too large to keep with the others, and at
// once what this process writes or deletes meanwhile.
TEST_F(Registry, ValuesReadTogetherAnswerAsTheyAreReadAlone) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Together");
    ASSERT_EQ(SetString(key, u"Text", u"abc"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Number", 7), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, nullptr, u"dflt"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    HKEY large = Create(HKEY_CURRENT_USER, u"Software\\Together\\Large");
    const std::string big((1 << 20) + 1, 'x');  // more than the reads together keep
    ASSERT_EQ(RegSetValueExW(large, u"Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                             static_cast<DWORD>(big.size())),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(large, u"Small", 3), ERROR_SUCCESS);
    struct Ask {
        HKEY key;
        const char16_t* name;
        bool buffer;
        DWORD size;
    };
    const Ask asks[] = {{key, u"Text", true, 64},    {key, u"TEXT", true, 64},  {key, u"Text", true, 4},
                        {key, u"Text", false, 0},    {key, u"Number", true, 4}, {key, u"number", true, 3},
                        {key, nullptr, true, 64},    {key, u"", true, 64},      {key, u"Empty", true, 8},
                        {key, u"Missing", true, 8},  {large, u"Big", false, 0}, {large, u"Small", true, 4},
                        {large, u"Missing", true, 4}};
    struct Answer {
        LONG err;
        DWORD type, size;
        std::string data;
        bool operator==(const Answer&) const = default;
    };
    auto ask = [](const Ask& a) {
        std::string buf(64, '\0');
        Answer r{0, 0, a.size, {}};
        r.err = RegQueryValueExW(a.key, a.name, nullptr, &r.type,
                                 a.buffer ? reinterpret_cast<BYTE*>(buf.data()) : nullptr, &r.size);
        if (r.err == ERROR_SUCCESS && a.buffer) r.data = buf.substr(0, r.size);
        return r;
    };
    std::vector<Answer> alone;
    for (const Ask& a : asks) alone.push_back(ask(a));
    EXPECT_EQ(alone[0].data.size(), 8u);
    EXPECT_EQ(alone[2].err, ERROR_MORE_DATA);
    EXPECT_EQ(alone[9].err, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(alone[10].size, big.size());
    {
        const zuvo::registry::ReadingTogether together;
        for (size_t i = 0; i < std::size(asks); ++i) EXPECT_EQ(ask(asks[i]), alone[i]) << "ask " << i;
        ASSERT_EQ(SetDword(key, u"Number", 8), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueW(key, u"Text"), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"Missing", 9), ERROR_SUCCESS);
        EXPECT_EQ(ask({key, u"Number", true, 4}).data, std::string("\x08\0\0\0", 4));
        EXPECT_EQ(ask({key, u"Text", true, 64}).err, ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(ask({key, u"missing", true, 4}).data, std::string("\x09\0\0\0", 4));
    }
    RegCloseKey(large);
    RegCloseKey(key);
}

TEST_F(Registry, ChangesWrittenTogetherAreKeptAllOnTheirCommitAndNoneWithout) {
    auto set = [](const char16_t* name, DWORD v) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Together", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
        RegCloseKey(key);
    };
    auto get = [](const char16_t* name) -> long long {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Together", 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
        DWORD v = 0, size = sizeof v;
        const LONG err = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(key);
        return err == ERROR_SUCCESS ? static_cast<long long>(v) : -1;
    };
    {
        zuvo::registry::WritingTogether save(HKEY_LOCAL_MACHINE);
        ASSERT_EQ(save.Error(), ERROR_SUCCESS);
        set(u"A", 1);
        set(u"B", 1);
    }  // ended without Commit: nothing of it, not even the key
    EXPECT_EQ(get(u"A"), -1);
    EXPECT_EQ(get(u"B"), -1);
    {
        zuvo::registry::WritingTogether save(HKEY_LOCAL_MACHINE);
        set(u"A", 2);
        set(u"B", 2);
        EXPECT_EQ(save.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(get(u"A"), 2);
    EXPECT_EQ(get(u"B"), 2);
    // Outside a scope every change is its own transaction, as before.
    set(u"A", 3);
    EXPECT_EQ(get(u"A"), 3);
}

TEST_F(Registry, EveryTypeRoundTrips) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Types");
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"sz", REG_SZ, {'a', 0, 0, 0}},
        {u"expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}},
        {u"dword", REG_DWORD, {1, 2, 3, 4}},
        {u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"binary", REG_BINARY, {0, 0xFF, 0x10}},
        {u"empty", REG_BINARY, {}},
        {u"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {u"unterminated", REG_SZ, {'x', 0}},
    };
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        BYTE buf[32];
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<BYTE>(buf, buf + size), c.data);
    }
    // Replacing a value keeps its place in the enumeration and takes the new type.
    ASSERT_EQ(SetDword(key, u"SZ", 9), ERROR_SUCCESS);
    WCHAR name[32];
    DWORD chars = 32, type = 0;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"sz");
    EXPECT_EQ(type, REG_DWORD);
    RegCloseKey(key);
}

TEST_F(Registry, HandlesAndPathsAreChecked) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t{0x7FF0})), ERROR_INVALID_HANDLE);

    // A key opened for reading refuses writes; one opened for writing only refuses reads.
    HKEY rw = Create(HKEY_LOCAL_MACHINE, u"Software\\Rights");
    ASSERT_EQ(SetDword(rw, u"v", 1), ERROR_SUCCESS);
    RegCloseKey(rw);
    HKEY ro = nullptr, wo = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Rights", 0, KEY_READ, &ro), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(ro, u"v", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(ro, u"v"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Rights", 0, KEY_SET_VALUE, &wo), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(wo, u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(wo, u"v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(wo, u"v"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(ro);
    RegCloseKey(wo);
}

TEST_F(Registry, EnumerationAndKeyInformation) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Enum");
    for (const char16_t* sub : {u"beta", u"Alpha", u"gamma-long-name"}) RegCloseKey(Create(key, sub));
    ASSERT_EQ(SetDword(key, u"second", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"first-longer", u"twelve chars"), ERROR_SUCCESS);

    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[64];
        DWORD chars = 64;
        LONG err = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(err, ERROR_SUCCESS);
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma-long-name"}));
    WCHAR small[4];
    DWORD chars = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 2, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxData,
                               nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 15u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 12u);
    EXPECT_EQ(maxData, 26u);
    EXPECT_NE(written.dwHighDateTime, 0u);

    // Values come in the order they were first set.
    WCHAR name[64];
    chars = 64;
    BYTE data[4];
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"second");
    chars = 64;
    size = sizeof data;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 26u);
    chars = 64;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(Registry, SubkeyPathsOpenAndMakeTheKeysTheyName) {
    HKEY base = Create(HKEY_CURRENT_USER, u"Software\\Paths");
    ASSERT_EQ(SetDword(base, u"here", 1), ERROR_SUCCESS);
    HKEY made = Create(base, u"Caf\u00e9\\Inner");
    ASSERT_EQ(SetDword(made, u"inner", 2), ERROR_SUCCESS);
    RegCloseKey(made);
    const std::u16string longest(255, u'n'), tooLong(256, u'n');
    RegCloseKey(Create(base, longest.c_str()));
    struct Case {
        std::u16string subKey;
        LONG opened;
        LONG created;
        const char16_t* value;  // read through the key opened, when it is
    } cases[] = {
        {u"", ERROR_SUCCESS, ERROR_SUCCESS, u"here"},  // the key itself
        {u"Caf\u00e9\\Inner", ERROR_SUCCESS, ERROR_SUCCESS, u"inner"},
        {u"CAF\u00e9\\inner\\", ERROR_SUCCESS, ERROR_SUCCESS, u"inner"},      // ASCII folded, one trailing separator
        {u"Caf\u00c9\\Inner", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, nullptr},  // only ASCII letters fold
        {longest, ERROR_SUCCESS, ERROR_SUCCESS, nullptr},
        {tooLong, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER, nullptr},
        {u"Caf\u00e9\\\\Inner", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME, nullptr},
        {u"\\Caf\u00e9", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME, nullptr},
        {u"Caf\u00e9\\\\", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME, nullptr},
    };
    for (const auto& c : cases) {
        const std::string label(c.subKey.begin(), c.subKey.begin() + std::min<size_t>(c.subKey.size(), 20));
        for (bool create : {false, true}) {
            HKEY key = nullptr;
            LONG err = create ? RegCreateKeyExW(base, c.subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                                nullptr)
                              : RegOpenKeyExW(base, c.subKey.c_str(), 0, KEY_READ, &key);
            EXPECT_EQ(err, create ? c.created : c.opened) << label << (create ? " made" : " opened");
            if (err != ERROR_SUCCESS) continue;
            if (c.value) {
                DWORD v = 0, size = sizeof v;
                EXPECT_EQ(RegQueryValueExW(key, c.value, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                          ERROR_SUCCESS)
                    << label;
            }
            RegCloseKey(key);
        }
    }
    // The spelling a key was first made with is the one its parent lists.
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[300];
        DWORD chars = 300;
        if (RegEnumKeyExW(base, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Caf\u00c9", u"Caf\u00e9", longest}));
    RegCloseKey(base);
}

TEST_F(Registry, EachCallUsesTheMachineRootTheEnvironmentNamesThen) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Where");
    ASSERT_EQ(SetDword(key, u"root", 1), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    {
        zuvo::test::MachineRoot other;  // a root whose path is as long as the first one's
        ASSERT_EQ(other.Path().size(), m_root.Path().size());
        HKEY there = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Where", 0, KEY_READ, &there), ERROR_FILE_NOT_FOUND);
        // A handle of the other root's registry names no key of this one.
        EXPECT_EQ(RegQueryValueExW(key, u"root", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_KEY_DELETED);
        there = Create(HKEY_LOCAL_MACHINE, u"Software\\Where");
        ASSERT_EQ(SetDword(there, u"root", 2), ERROR_SUCCESS);
        RegCloseKey(there);
    }
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Where", 0, KEY_READ, &key), ERROR_SUCCESS);
    size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(key, u"root", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(key);
}

TEST_F(Registry, DeletingAKeyTreeLeavesItsNeighbours) {
    HKEY doomed = Create(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Doomed\\Deep");
    ASSERT_EQ(SetDword(doomed, u"v", 1), ERROR_SUCCESS);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Doomed2"));
    EXPECT_EQ(zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"software\\tree\\doomed"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Doomed\\Deep", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Doomed2", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // A handle to a deleted key cannot store values any more.
    EXPECT_EQ(SetDword(doomed, u"v", 2), ERROR_KEY_DELETED);
    RegCloseKey(doomed);
    EXPECT_EQ(zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Doomed"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ClassesRootIsTheMachineClassesKey) {
    HKEY key = Create(HKEY_CLASSES_ROOT, u".html");
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.HTML", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, TheProcessorKeyCarriesTheMachineProfilesName) {
    // The profile is read when this process first opens this root's registry.
    std::filesystem::create_directories(m_root.Path() + "/machine");
    std::ofstream(m_root.Path() + "/machine/profile.ini") << "[Identity]\r\nProcessorName=Test CPU N270\r\n";
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    WCHAR name[64];
    DWORD size = sizeof name, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(name), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Test CPU N270");
    RegCloseKey(key);
}

// A test's machine root goes whole while a thread of the test still writes
// the registry: the members' view of the hive is copied into the root (a
// burst's last commits a little later, by a thread of the writer's), and a
// copy made while the root is removed must not leave the root behind.
TEST(RegistryRoot, ATestsRootIsGoneWhileAThreadStillWritesItsRegistry) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        std::string path;
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::thread writer;
        {
            zuvo::test::MachineRoot root;
            path = root.Path();
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Late", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      &key, nullptr),
                      ERROR_SUCCESS);
            // The key by value: the thread outlives this block (and the root).
            writer = std::thread([&, key] {
                for (DWORD v = 0; !stop; ++v) {
                    if (RegSetValueExW(key, u"count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
                        ERROR_SUCCESS)
                        ++written;
                }
                RegCloseKey(key);
            });
            while (written < 10) std::this_thread::yield();
        }
        stop = true;
        writer.join();
        std::vector<std::string> left;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            left.push_back(it->path().string().substr(path.size()));
        struct stat st {};
        EXPECT_NE(lstat(path.c_str(), &st), 0) << path << " is left holding " << ::testing::PrintToString(left);
        std::filesystem::remove_all(path, ec);
    }
}

}  // namespace
