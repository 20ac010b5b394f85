// Unpacking archives from outside: a good archive byte for byte, and every
// hostile row refused with nothing written, inside or outside the target.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "ZipBuilder.h"
#include "platform/ZipUnpack.h"

namespace {

namespace unpackfs = std::filesystem;
using zuvo::shell::UnpackResult;
using zuvo::test::ZipBuildEntry;

std::string NoiseBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() % 7 == 0 ? gen() : 'a' + gen() % 3);
    return s;
}

std::string Slurp(const unpackfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file and folder below a folder, as sorted relative names.
std::vector<std::string> Tree(const unpackfs::path& root) {
    std::vector<std::string> out;
    for (auto& e : unpackfs::recursive_directory_iterator(root))
        out.push_back(e.path().lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class ZipUnpack : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_base = unpackfs::path(m_root.Path()) / "unpack";
        m_target = m_base / "target";
        unpackfs::create_directories(m_target);
    }
    UnpackResult Unpack(const std::string& bytes, const zuvo::shell::ZipLimits& limits = {}) {
        UnpackResult why = UnpackResult::Ok;
        auto archive = zuvo::shell::ZipArchive::FromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                           limits, why);
        if (!archive) return why;
        return archive->UnpackTo(m_target.string());
    }
    unpackfs::path m_base, m_target;
};

TEST_F(ZipUnpack, AGoodArchiveUnpacksByteForByte) {
    std::string big = NoiseBytes(300000, 1), small = NoiseBytes(5000, 2);
    std::vector<ZipBuildEntry> entries = {
        {"dir/", ""},  {"dir/sub/deflated.bin", big}, {"stored.txt", small, false},
        {"empty", ""}, {"back\\slash.txt", "win"},
    };
    std::string bytes = zuvo::test::BuildZip(entries);
    UnpackResult why = UnpackResult::Ok;
    auto archive = zuvo::shell::ZipArchive::FromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {},
                                                       why);
    ASSERT_TRUE(archive) << zuvo::shell::UnpackResultText(why);
    EXPECT_EQ(archive->TopLevelNames(), (std::vector<std::string>{"dir", "stored.txt", "empty", "back"}));
    ASSERT_EQ(archive->UnpackTo(m_target.string()), UnpackResult::Ok);
    EXPECT_EQ(Slurp(m_target / "dir/sub/deflated.bin"), big);
    EXPECT_EQ(Slurp(m_target / "stored.txt"), small);
    EXPECT_EQ(Slurp(m_target / "empty"), "");
    EXPECT_EQ(Slurp(m_target / "back/slash.txt"), "win");
    // Again over the files it made: they are replaced.
    ASSERT_EQ(archive->UnpackTo(m_target.string()), UnpackResult::Ok);
    EXPECT_EQ(Tree(m_target), (std::vector<std::string>{"back", "back/slash.txt", "dir", "dir/sub",
                                                        "dir/sub/deflated.bin", "empty", "stored.txt"}));
}

TEST_F(ZipUnpack, HostileArchivesAreRefusedAndWriteNothing) {
    std::string good = zuvo::test::BuildZip({{"a.txt", "fine"}});
    std::string cutDirectory = good;
    // The end record claims a directory larger than the bytes before it.
    cutDirectory[cutDirectory.size() - 10] = static_cast<char>(0x7F);
    std::string payload = NoiseBytes(20000, 3);
    struct Row {
        const char* what;
        std::string bytes;
        UnpackResult expected;
    } rows[] = {
        {"cut at the end", good.substr(0, good.size() - 1), UnpackResult::NotAnArchive},
        {"cut central directory", cutDirectory, UnpackResult::Damaged},
        {"empty file", "", UnpackResult::NotAnArchive},
        {"size stated smaller", zuvo::test::BuildZip({{"ok.txt", "first"}, {"b.bin", payload, true, 100}}),
         UnpackResult::Damaged},
        {"size stated larger", zuvo::test::BuildZip({{"ok.txt", "first"}, {"b.bin", payload, true, 30000}}),
         UnpackResult::Damaged},
        {"stored size lie", zuvo::test::BuildZip({{"b.bin", payload, false, 10}}), UnpackResult::Damaged},
        {"bad crc", zuvo::test::BuildZip({{"ok.txt", "first"}, {"b.bin", payload, true, {}, 1234}}),
         UnpackResult::Damaged},
        {"dot dot", zuvo::test::BuildZip({{"ok.txt", "x"}, {"../evil.txt", "x"}}), UnpackResult::UnsafeName},
        {"dot dot inside", zuvo::test::BuildZip({{"a/../../evil.txt", "x"}}), UnpackResult::UnsafeName},
        {"absolute", zuvo::test::BuildZip({{"/tmp/evil.txt", "x"}}), UnpackResult::UnsafeName},
        {"backslash root", zuvo::test::BuildZip({{"\\evil.txt", "x"}}), UnpackResult::UnsafeName},
        {"drive", zuvo::test::BuildZip({{"C:evil.txt", "x"}}), UnpackResult::UnsafeName},
        {"control character", zuvo::test::BuildZip({{"a\nb", "x"}}), UnpackResult::UnsafeName},
        {"link", zuvo::test::BuildZip({{"ok.txt", "x"}, {"link", "/etc", false, {}, {}, true}}),
         UnpackResult::LinkEntry},
        {"4 GiB stated", zuvo::test::BuildZip({{"huge", "x", false, 0xFFFFFFFFu}}), UnpackResult::TooLarge},
        {"over the cap", zuvo::test::BuildZip({{"big1", "x", true, 0x30000000u}, {"big2", "y", true, 0x30000000u}}),
         UnpackResult::TooLarge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Unpack(row.bytes), row.expected);
        EXPECT_TRUE(Tree(m_target).empty());
        EXPECT_EQ(Tree(m_base), std::vector<std::string>{"target"});
    }
}

TEST_F(ZipUnpack, ALinkAlreadyInTheTargetIsNotFollowed) {
    unpackfs::create_directories(m_base / "outside");
    unpackfs::create_directory_symlink(m_base / "outside", m_target / "sub");
    EXPECT_EQ(Unpack(zuvo::test::BuildZip({{"first.txt", "1"}, {"sub/x.txt", "x"}})), UnpackResult::WriteFailed);
    EXPECT_TRUE(unpackfs::is_empty(m_base / "outside"));
    // Nothing of the archive stays: the first entry's file is gone too.
    EXPECT_EQ(Tree(m_target), std::vector<std::string>{"sub"});
}

TEST_F(ZipUnpack, AnArchiveFileIsReadFromItsPath) {
    std::string bytes = zuvo::test::BuildZip({{"one.txt", "1"}, {"two/three.txt", "3"}});
    std::string path = (m_base / "ext.zip").string();
    std::ofstream(path, std::ios::binary) << bytes;
    UnpackResult why = UnpackResult::Ok;
    auto archive = zuvo::shell::ZipArchive::FromFile(path, {}, why);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->Entries().size(), 2u);
    EXPECT_EQ(archive->Entries()[1].name, "two/three.txt");
    EXPECT_EQ(archive->UnpackTo(m_target.string()), UnpackResult::Ok);
    EXPECT_EQ(Slurp(m_target / "two/three.txt"), "3");
    EXPECT_FALSE(zuvo::shell::ZipArchive::FromFile((m_base / "missing.zip").string(), {}, why));
    EXPECT_EQ(why, UnpackResult::CannotRead);
}

}  // namespace
