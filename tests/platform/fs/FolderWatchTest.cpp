// Watching a folder, the extended find, long paths, default known folders
// and write-through files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/DirectoryChanges.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace {

using ChangeList = std::vector<std::pair<DWORD, std::u16string>>;

// Exercises folder watching against real file changes, then the extended find, long paths, known
// folders and write-through files. The watch tests change files with host calls under m_host and
// read the results through the m_folder handle, so the two sides meet only in the file system.
// Records unpacks a filled buffer into (action, name) pairs that the tests compare with what they
// did. A watch begins with its first read, so a test issues that read before making the changes it
// expects to see. The FolderCalls tests need no watch, only the machine root.
ChangeList Records(const BYTE* buffer, DWORD bytes) {
    ChangeList out;
    // With no bytes returned there is not even one record header, so the loop below must not look
    // at the buffer.
    if (bytes == 0) return out;
    for (const BYTE* p = buffer;;) {
        auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(p);
        // FileNameLength counts bytes and the name has no terminator, so the length must be
        // passed: "a.txt" arrives as 10 bytes and gives 5 characters.
        out.emplace_back(info->Action, std::u16string(info->FileName, info->FileNameLength / sizeof(WCHAR)));
        // The offset is counted from the current record, not from the start of the buffer, and 0
        // marks the last record.
        if (info->NextEntryOffset == 0) break;
        p += info->NextEntryOffset;
    }
    return out;
}

// Gives each watch test a fresh C:\Watched with an empty "sub" in it, its host path and one open
// handle on it.
class FolderWatch : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Watched", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Watched\\sub", nullptr));
        ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Watched", m_host));
        // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The overlapped flag
        // allows pending reads, yet the tests also pass a null OVERLAPPED on this handle to read
        // synchronously.
        m_folder = CreateFileW(u"C:\\Watched", FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(m_folder, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then the handle may never have
        // been opened.
        if (m_folder != INVALID_HANDLE_VALUE) CloseHandle(m_folder);
    }
    // Reads changes synchronously until `want` records came (or a read fails).
    ChangeList ReadUntil(size_t want, DWORD filter) {
        // One read can bring several records, so the result may hold more than `want`; callers
        // compare the whole list, which makes a surplus record fail the test. A failed read
        // returns what came so far. If too few changes were made, the synchronous read waits on.
        ChangeList all;
        alignas(DWORD) BYTE buffer[4096];
        while (all.size() < want) {
            DWORD bytes = 0;
            if (!ReadDirectoryChangesW(m_folder, buffer, sizeof buffer, TRUE, filter, &bytes, nullptr, nullptr)) break;
            for (auto& r : Records(buffer, bytes)) all.push_back(r);
        }
        return all;
    }
    // The temporary stream is destroyed at the end of the statement, so the text is written and
    // the file closed before the caller goes on.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(m_host + "/" + rel) << text; }

    std::string m_host;
    HANDLE m_folder = INVALID_HANDLE_VALUE;
};

constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

TEST_F(FolderWatch, MadeRenamedAndRemovedFilesArriveInOrderWithRelativeNames) {
    // The watch starts with the first read; it runs on a thread that waits.
    alignas(DWORD) BYTE buffer[4096];
    OVERLAPPED ov{};
    // Auto-reset: the successful wait below consumes the signal.
    ov.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The byte count pointer is null because the count is known only on completion and comes from
    // GetOverlappedResult. Until then, buffer and ov must stay alive and untouched.
    ASSERT_TRUE(ReadDirectoryChangesW(m_folder, buffer, sizeof buffer, TRUE, kNames, nullptr, &ov, nullptr));
    Write("a.txt", "1");
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 20000), WAIT_OBJECT_0);
    DWORD bytes = 0;
    ASSERT_TRUE(GetOverlappedResult(m_folder, &ov, &bytes, FALSE));
    ChangeList first = Records(buffer, bytes);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], (std::pair<DWORD, std::u16string>{FILE_ACTION_ADDED, u"a.txt"}));

    // Changes between reads are kept for the next one.
    ASSERT_EQ(rename((m_host + "/a.txt").c_str(), (m_host + "/sub/b.txt").c_str()), 0);
    ASSERT_EQ(unlink((m_host + "/sub/b.txt").c_str()), 0);
    ASSERT_EQ(mkdir((m_host + "/sub/deeper").c_str(), 0750), 0);
    // Five records are expected in all: one in hand leaves 4 to read, two leave 3. Asking for more
    // than remain would block.
    ChangeList rest = ReadUntil(first.size() > 1 ? 3 : 4, kNames);
    ChangeList all = first;
    all.insert(all.end(), rest.begin(), rest.end());
    // A rename gives two records, old name first. Names are relative to the watched folder and use
    // backslashes, although the changes were made with host paths.
    ChangeList expected = {{FILE_ACTION_ADDED, u"a.txt"},
                           {FILE_ACTION_RENAMED_OLD_NAME, u"a.txt"},
                           {FILE_ACTION_RENAMED_NEW_NAME, u"sub\\b.txt"},
                           {FILE_ACTION_REMOVED, u"sub\\b.txt"},
                           {FILE_ACTION_ADDED, u"sub\\deeper"}};
    EXPECT_EQ(all, expected);

    // A folder made while watched is watched too.
    Write("sub/deeper/c.txt", "3");
    EXPECT_EQ(ReadUntil(1, kNames), (ChangeList{{FILE_ACTION_ADDED, u"sub\\deeper\\c.txt"}}));
    CloseHandle(ov.hEvent);
}

TEST_F(FolderWatch, FiltersChooseTheChangesAndWritesMergeIntoOne) {
    // Made before the first read, so that its creation is not among the watched changes.
    Write("f.txt", "x");
    DWORD filter = FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
    alignas(DWORD) BYTE buffer[4096];
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ReadDirectoryChangesW(m_folder, buffer, sizeof buffer, FALSE, filter, nullptr, &ov, nullptr));
    // The empty text matters: content would change size and write time too, which this filter does
    // report.
    Write("new.txt", "");  // a name change: not asked for
    {
        std::ofstream out(m_host + "/f.txt", std::ios::app);
        out << "more";
        // The flush splits the output into two host writes, "more" here and "again" when the
        // stream closes.
        out.flush();
        out << "again";
    }
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 20000), WAIT_OBJECT_0);
    DWORD bytes = 0;
    ASSERT_TRUE(GetOverlappedResult(m_folder, &ov, &bytes, TRUE));
    ChangeList got = Records(buffer, bytes);
    // The number of records is left open, since the read may complete after the first write; each
    // one must be a change of f.txt.
    ASSERT_FALSE(got.empty());
    for (auto& [action, name] : got) {
        EXPECT_EQ(action, FILE_ACTION_MODIFIED);
        EXPECT_EQ(name, u"f.txt");
    }
    CloseHandle(ov.hEvent);
}

TEST_F(FolderWatch, ARemovedFolderOrAClosedHandleEndsTheReadWithoutHanging) {
    alignas(DWORD) BYTE buffer[4096];
    // rmdir below removes only an empty folder, so "sub" has to go first.
    std::filesystem::remove_all(m_host + "/sub");
    // The sub-folder's removal arrives first; then the folder itself goes.
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ReadDirectoryChangesW(m_folder, buffer, sizeof buffer, TRUE, kNames, nullptr, &ov, nullptr));
    ASSERT_EQ(rmdir(m_host.c_str()), 0);
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 20000), WAIT_OBJECT_0);
    DWORD bytes = 0;
    // The outcome of this read is not checked; the loop below drains what is left until a read
    // fails.
    GetOverlappedResult(m_folder, &ov, &bytes, FALSE);
    DWORD error = 0;
    while (ReadDirectoryChangesW(m_folder, buffer, sizeof buffer, TRUE, kNames, &bytes, nullptr, nullptr)) {
    }
    error = GetLastError();
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);

    // A pending read on a handle that is closed ends with the abort error.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Other", nullptr));
    HANDLE other = CreateFileW(u"C:\\Other", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The event is manual-reset and still signalled by the first read; left so, the wait below
    // could return before the close had ended the new read.
    ResetEvent(ov.hEvent);
    ASSERT_TRUE(ReadDirectoryChangesW(other, buffer, sizeof buffer, FALSE, kNames, nullptr, &ov, nullptr));
    CloseHandle(other);
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 20000), WAIT_OBJECT_0);
    EXPECT_FALSE(GetOverlappedResult(other, &ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    CloseHandle(ov.hEvent);
}

TEST_F(FolderWatch, BadRequestsAreRefused) {
    alignas(DWORD) BYTE buffer[64];
    DWORD bytes = 0;
    HANDLE file = CreateFileW(u"C:\\Watched\\plain.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Each row spoils one argument and names the error expected for it.
    struct Row {
        HANDLE handle;
        DWORD filter;
        DWORD error;
    } rows[] = {
        {file, kNames, ERROR_INVALID_PARAMETER},  // not a folder
        {m_folder, 0, ERROR_INVALID_PARAMETER},   // no filter
        {reinterpret_cast<HANDLE>(0x7ff4), kNames, ERROR_INVALID_HANDLE},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(
            ReadDirectoryChangesW(row.handle, buffer, sizeof buffer, FALSE, row.filter, &bytes, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), row.error);
    }
    CloseHandle(file);
    // A buffer too small for one record: the read reports the overflow, an
    // overlapped one with 0 bytes, a synchronous one with its error.
    alignas(DWORD) BYTE tiny[16];
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(ReadDirectoryChangesW(m_folder, tiny, sizeof tiny, FALSE, kNames, nullptr, &ov, nullptr));
    Write("a-rather-long-file-name-that-cannot-fit.txt", "x");
    ASSERT_EQ(WaitForSingleObject(ov.hEvent, 20000), WAIT_OBJECT_0);
    // Starts at a value other than 0, so that the check below proves the call stored the 0.
    bytes = 1;
    EXPECT_TRUE(GetOverlappedResult(m_folder, &ov, &bytes, FALSE));
    EXPECT_EQ(bytes, 0u);
    // Made between two reads, so it is the next read that meets the overflow.
    Write("another-rather-long-file-name.txt", "x");
    EXPECT_FALSE(ReadDirectoryChangesW(m_folder, tiny, sizeof tiny, FALSE, kNames, &bytes, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOTIFY_ENUM_DIR);
    CloseHandle(ov.hEvent);
}

class FolderCalls : public zuvo::test::MachineRootTest {};

TEST_F(FolderCalls, FindFirstFileExListsLikeFindFirstFile) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Profiles", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Profiles\\x1.default", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Profiles\\other", nullptr));
    // Rows with a null `first` must fail with `error`; the others ignore it. *DEFAULT* finding
    // x1.default shows that case is ignored, and the two not-found rows tell a missing match from
    // a missing folder.
    struct Row {
        FINDEX_INFO_LEVELS level;
        FINDEX_SEARCH_OPS search;
        const char16_t* pattern;
        const char16_t* first;  // null: fails
        DWORD error;
    } rows[] = {
        {FindExInfoStandard, FindExSearchNameMatch, u"C:\\Profiles\\*default*", u"x1.default", 0},
        {FindExInfoBasic, FindExSearchNameMatch, u"C:\\Profiles\\*DEFAULT*", u"x1.default", 0},
        {FindExInfoBasic, FindExSearchLimitToDirectories, u"C:\\Profiles\\o*", u"other", 0},
        {FindExInfoStandard, FindExSearchNameMatch, u"C:\\Profiles\\{*", nullptr, ERROR_FILE_NOT_FOUND},
        {FindExInfoStandard, FindExSearchNameMatch, u"C:\\Missing\\*", nullptr, ERROR_PATH_NOT_FOUND},
        {static_cast<FINDEX_INFO_LEVELS>(7), FindExSearchNameMatch, u"C:\\Profiles\\*", nullptr,
         ERROR_INVALID_PARAMETER},
        {FindExInfoStandard, static_cast<FINDEX_SEARCH_OPS>(2), u"C:\\Profiles\\*", nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(zuvo::text::ToUtf8(row.pattern));
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileExW(row.pattern, row.level, &data, row.search, nullptr, 0);
        if (!row.first) {
            EXPECT_EQ(find, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), row.error);
            continue;
        }
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        EXPECT_EQ(std::u16string(data.cFileName), row.first);
        // No short name is given at either information level.
        EXPECT_EQ(data.cAlternateFileName[0], 0);
        FindClose(find);
    }
}

TEST_F(FolderCalls, LongPathIsThePathItselfWhenItExists) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Program Files", nullptr));
    WCHAR out[MAX_PATH];
    // Success returns the length without the terminator: 3 for "C:\" and 13 for "Program Files"
    // make 16.
    EXPECT_EQ(GetLongPathNameW(u"C:\\Program Files", out, MAX_PATH), 16u);
    EXPECT_EQ(std::u16string(out), u"C:\\Program Files");
    // Too small: the size needed, with the terminator.
    EXPECT_EQ(GetLongPathNameW(u"C:\\Program Files", out, 5), 17u);
    // Only the last part is missing here, hence file not found; further down the parent is missing
    // as well, hence path not found.
    EXPECT_EQ(GetLongPathNameW(u"C:\\Program Files\\Zuvo", out, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLongPathNameW(u"C:\\Nowhere\\Zuvo", out, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FolderCalls, DefaultFolderPathIsTheCurrentOneUnderTheRoot) {
    WCHAR current[MAX_PATH], fallback[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, current), S_OK);
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, fallback), S_OK);
    EXPECT_EQ(std::u16string(current), std::u16string(fallback));
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(fallback, host));
    // rfind with position 0 can match only at the start, so this asks whether the host path begins
    // with the root.
    EXPECT_EQ(host.rfind(m_root.Path(), 0), 0u);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 2, fallback), E_INVALIDARG);
}

TEST_F(FolderCalls, WriteThroughFilesHoldEveryWriteAndReplaceWhole) {
    // The order matters: the first pass leaves a 6-byte file, which OPEN_ALWAYS then opens without
    // truncating. Writing starts at offset 0, so the same 6 bytes are overwritten and the text
    // stays "report"; appending would give "reportreport".
    for (DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS}) {
        HANDLE h = CreateFileW(u"C:\\ERRORLOG.TXT", GENERIC_WRITE, 0, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, "report", 6, &written, nullptr));
        EXPECT_EQ(written, 6u);
        ASSERT_TRUE(CloseHandle(h));
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\ERRORLOG.TXT", host));
        std::ifstream in(host);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "report");
    }
}

}  // namespace
