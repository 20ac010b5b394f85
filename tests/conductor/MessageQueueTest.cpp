// The pending user messages and their file in the desktop user's own folder:
// order and texts kept across a restart, damaged files read only as far as
// their whole records go, and saves that fail keeping the previous file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CCapUserMessageReq.h"
#include "CMessageQueue.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NConductorGlobals.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

namespace {

namespace mqfs = std::filesystem;

// Turns the program's own path for the file into a host path that the standard streams and
// std::filesystem can open.
std::string PendingFile() {
    std::string host;
    zuvo::fs::ToHostPath(NFileOpers::GetUserFullPath(u"TxUserMessages.inf"), host);
    return host;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string PendingSlurp() {
    std::ifstream in(PendingFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are out before a
// following Load reads them.
void PendingWrite(const std::string& bytes) {
    std::ofstream(PendingFile(), std::ios::binary | std::ios::trunc) << bytes;
}

// Takes every message off the front, as acknowledgements do.
std::vector<std::string> PendingTexts(CMessageQueue& drain) {
    std::vector<std::string> texts;
    while (CCapUserMessageReq* first = drain.GetFirst()) {
        // The text is copied before RemoveFirst, after which the pointer is not used again. The
        // loop ends when GetFirst gives null for an empty list.
        texts.push_back(first->GetText());
        drain.RemoveFirst();
    }
    return texts;
}

void AddThree(CMessageQueue& queue) {
    queue.Add(new CCapUserMessageReq(41, 51, eMsgItemWhereAreYou, u"where are you?"));
    queue.Add(new CCapUserMessageReq(41, 52, eMsgItemFriendRequest, u"be my friend"));
    // The empty text is deliberate input: a record without text has to keep its place in the file
    // and in the order.
    queue.Add(new CCapUserMessageReq(41, 53, eMsgItemRemoveFriend, u""));
}

class PendingMessages : public zuvo::test::MachineRootTest {};

TEST_F(PendingMessages, SurviveARestartInOrderAndTheFileGoesWithTheLast) {
    {
        // This queue is gone before the next one loads, so the restarted queue can get the
        // messages from the file alone.
        CMessageQueue queue;
        AddThree(queue);
        EXPECT_EQ(queue.GetCount(), 3);
    }
    ASSERT_TRUE(mqfs::exists(PendingFile()));
    // The folder is named after the effective user id, and the folder shared by all users must not
    // get a copy.
    EXPECT_NE(PendingFile().find("/users/" + std::to_string(geteuid()) + "/"), std::string::npos);
    EXPECT_FALSE(NFileOpers::FileExists(NFileOpers::GetFullPath(u"TxUserMessages.inf")));
    CMessageQueue restarted;
    restarted.Load();
    ASSERT_EQ(restarted.GetCount(), 3);
    EXPECT_EQ(restarted.GetFirst()->GetToUserId(), 51u);
    EXPECT_EQ(restarted.GetFirst()->GetItemType(), eMsgItemWhereAreYou);
    EXPECT_EQ(PendingTexts(restarted), (std::vector<std::string>{"where are you?", "be my friend", ""}));
    EXPECT_FALSE(mqfs::exists(PendingFile())) << "no file while nothing waits";
}

TEST_F(PendingMessages, ADamagedFileLoadsItsWholeRecordsOnly) {
    std::string whole;
    {
        CMessageQueue queue;
        AddThree(queue);
        // Read while the queue still lives and without a Save call: Add itself has written the
        // file by now.
        whole = PendingSlurp();
    }
    // The file starts with a 4-byte record count. Cutting it off lets the cases put another count
    // before the same records.
    const std::string records = whole.substr(4);
    // The explicit length 4 keeps the zero bytes of small numbers, at which a plain C string would
    // end.
    auto count = [](uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
    struct Case {
        const char* name;
        std::string bytes;
        int loaded;
    };
    // Loading stops at the count or at the first record that is not whole, whichever comes first.
    // Ten bytes are the count and 6 bytes of the first record, so nothing loads; a count of 1
    // before three records loads one. In the last case bytes 31 to 34 of the records are
    // overwritten inside the second one, and the intact third is not picked up either.
    const Case cases[] = {
        {"whole", whole, 3},
        {"cut inside the last record", whole.substr(0, whole.size() - 3), 2},
        {"cut inside the first record", whole.substr(0, 10), 0},
        {"a count of a million", count(1000000) + records, 3},
        {"a count below the records", count(1) + records, 1},
        {"a count cut short", whole.substr(0, 2), 0},
        {"a damaged second record", count(3) + records.substr(0, 31) + std::string(4, '\xff') + records.substr(35), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingWrite(c.bytes);
        CMessageQueue queue;
        queue.Load();
        EXPECT_EQ(queue.GetCount(), c.loaded);
        if (queue.GetFirst()) {
            EXPECT_NE(queue.GetFirst()->m_msgType, 0);
        }
    }
}

TEST_F(PendingMessages, ClearDeletesTheFileAndTheList) {
    CMessageQueue& queue = NConductorGlobals::TxMessagesMan;
    AddThree(queue);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(mqfs::exists(PendingFile()));
}

// args: "limited" to save while the process may write no more than 8 bytes
// to any file. Adds one message to those saved before.
ZUVO_CHILD_ROLE(pending_add) {
    if (!args.empty() && args[0] == "limited") {
        // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored,
        // it lets the write fail with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            8, 8
        };
        // The limit holds for the whole process, and an unprivileged process cannot raise its hard
        // limit again, so this runs in a child.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
    }
    CMessageQueue queue;
    queue.Load();
    queue.Add(new CCapUserMessageReq(41, 51, eMsgItemWhereAreYou, u"still there?"));
    const bool saved = queue.Save();
    // Packs both results into the exit code: one message saved gives 11, two messages with a
    // refused save give 20.
    return queue.GetCount() * 10 + (saved ? 1 : 0);
}

TEST_F(PendingMessages, ASaveThatCannotWriteEverythingKeepsThePreviousFileAndTheList) {
    zuvo::test::ChildProcess first("pending_add");
    ASSERT_EQ(first.Wait(), 11);
    const std::string before = PendingSlurp();
    zuvo::test::ChildProcess limited("pending_add", {"limited"});
    EXPECT_EQ(limited.Wait(), 20) << "two messages in memory, the save refused";
    EXPECT_EQ(PendingSlurp(), before);
}

}  // namespace
