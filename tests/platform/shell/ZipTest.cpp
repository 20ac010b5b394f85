#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "ZipReader.h"
#include "platform/Zip.h"

namespace {

using zuvo::shell::MemoryZip;
using zuvo::shell::ZipResult;

std::string Bytes(size_t n, bool random) {
    std::string s(n, '\0');
    std::mt19937 gen(42);
    for (size_t i = 0; i < n; ++i) s[i] = random ? static_cast<char>(gen()) : static_cast<char>('a' + i % 7);
    return s;
}

std::string Archive(MemoryZip& zip) {
    const uint8_t* data = nullptr;
    size_t length = 0;
    EXPECT_EQ(zip.Finish(&data, &length), ZipResult::Ok);
    return std::string(reinterpret_cast<const char*>(data), length);
}

TEST(Zip, EntriesReadBackWithTheirNamesAndBytes) {
    auto zip = MemoryZip::Create(nullptr, 10000);
    ASSERT_TRUE(zip);
    std::string text = Bytes(1000, false);
    std::string noise = Bytes(700, true);
    ASSERT_EQ(zip->Add(u"Stam", text.data(), text.size()), ZipResult::Ok);
    ASSERT_EQ(zip->Add(u"dir\\n\u00e9.bin", noise.data(), noise.size()), ZipResult::Ok);
    ASSERT_EQ(zip->Add(u"empty", nullptr, 0), ZipResult::Ok);
    std::string archive = Archive(*zip);
    EXPECT_LT(archive.size(), 10000u);

    std::vector<zuvo::test::ZipEntry> entries;
    std::string why;
    ASSERT_TRUE(zuvo::test::ReadZip(archive, entries, &why)) << why;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Stam");
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[0].data, text);
    EXPECT_EQ(entries[1].name, "dir/n\xe9.bin");  // 8-bit name, '/' separator
    EXPECT_EQ(entries[1].data, noise);
    EXPECT_EQ(entries[2].data, "");
    // Finishing again hands the same archive.
    EXPECT_EQ(Archive(*zip), archive);
}

TEST(Zip, TheUnzipToolAcceptsTheArchive) {
    zuvo::test::MachineRoot root;
    auto zip = MemoryZip::Create(nullptr, 5000);
    ASSERT_TRUE(zip);
    std::string text = Bytes(1000, false);
    ASSERT_EQ(zip->Add(u"Stam", text.data(), text.size()), ZipResult::Ok);
    std::string path = root.Path() + "/t.zip";
    std::ofstream(path, std::ios::binary) << Archive(*zip);
    auto test = zuvo::test::RunProgram({"unzip", "-t", path});
    EXPECT_EQ(test.exitCode, 0) << test.output;
    auto content = zuvo::test::RunProgram({"unzip", "-p", path, "Stam"});
    EXPECT_EQ(content.exitCode, 0);
    EXPECT_EQ(content.output, text);
}

TEST(Zip, AnArchiveMustStayBelowItsCapacity) {
    std::string noise = Bytes(2000, true);
    // Find the exact size of the archive, then ask for that capacity: the
    // archive must be strictly smaller than its capacity, so it fails.
    auto probe = MemoryZip::Create(nullptr, 1 << 20);
    ASSERT_EQ(probe->Add(u"x", noise.data(), noise.size()), ZipResult::Ok);
    size_t size = Archive(*probe).size();

    auto exact = MemoryZip::Create(nullptr, size);
    ZipResult add = exact->Add(u"x", noise.data(), noise.size());
    ZipResult finish = add == ZipResult::Ok ? exact->Finish(nullptr, nullptr) : add;
    EXPECT_EQ(finish, ZipResult::MemorySize);

    auto roomy = MemoryZip::Create(nullptr, size + 1);
    ASSERT_EQ(roomy->Add(u"x", noise.data(), noise.size()), ZipResult::Ok);
    EXPECT_EQ(Archive(*roomy).size(), size);

    // Entry data far beyond the capacity fails at the add, and the archive
    // then refuses everything.
    auto small = MemoryZip::Create(nullptr, 500);
    EXPECT_EQ(small->Add(u"x", noise.data(), noise.size()), ZipResult::MemorySize);
    EXPECT_EQ(small->Add(u"y", "a", 1), ZipResult::EarlierFailure);
    EXPECT_EQ(small->Finish(nullptr, nullptr), ZipResult::EarlierFailure);
}

TEST(Zip, CallerBufferBadArgumentsAndAddsAfterTheEnd) {
    std::vector<uint8_t> buffer(4096, 0xEE);
    auto zip = MemoryZip::Create(buffer.data(), buffer.size());
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->Add(u"", "a", 1), ZipResult::BadArguments);
    EXPECT_EQ(zip->Add(u"\u0100", "a", 1), ZipResult::BadArguments);
    EXPECT_EQ(zip->Add(u"n", nullptr, 3), ZipResult::BadArguments);
    ASSERT_EQ(zip->Add(u"n", "abc", 3), ZipResult::Ok);
    const uint8_t* data = nullptr;
    size_t length = 0;
    ASSERT_EQ(zip->Finish(&data, &length), ZipResult::Ok);
    EXPECT_EQ(data, buffer.data());
    EXPECT_EQ(zip->Add(u"m", "abc", 3), ZipResult::Ended);
    std::vector<zuvo::test::ZipEntry> entries;
    ASSERT_TRUE(zuvo::test::ReadZip(std::string(reinterpret_cast<const char*>(data), length), entries));
    EXPECT_EQ(entries.at(0).data, "abc");
    EXPECT_FALSE(MemoryZip::Create(nullptr, 0));
}

}  // namespace
