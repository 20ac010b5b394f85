// The system events and their file in the desktop user's own folder: order
// and fields kept across a save and a load, damaged or planted files read
// only as far as they hold, the preferences that let events in, and saves
// that fail keeping the previous file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CCapAccessConfIE.h"
#include "CCapReqAccsNotifIE.h"
#include "CProperty.h"
#include "CSysEventsMan.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NConductorGlobals.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NStrOpers.h"
#include "platform/Paths.h"

namespace {

namespace sysfs = std::filesystem;

// The settings key that the fixture selects for its own process; the saving child process selects
// the same one for itself.
const WCHAR* const kSysEventsUserKey = u"Software\\Telvora\\Zuvo\\Users\\sysevents";

std::string SysEventsHostPath(const WCHAR* path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    return host;
}

std::string SysEventsFile() { return SysEventsHostPath(NFileOpers::GetUserFullPath(u"SysEvents.inf")); }

// As with any unopened stream, a missing file reads as an empty string, so existence is tested
// separately where it matters.
std::string SysEventsSlurp(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty vector still creates the file or cuts it to zero bytes. The stream closes on return, so
// a Load right after sees all the bytes.
void SysEventsWrite(const std::string& host, const std::vector<uint8_t>& bytes) {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lowest byte first, whatever the machine's own order: 1000000 is 0x000F4240 and goes out as 40 42
// 0F 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Keeps what it is shown, as the desktop's manager would show it.
class RecordingSysEvents : public CSysEventsMan {
public:
    std::vector<uint32_t> shownTypes;
    // Grows in step with shownTypes, so the same index in both lists means the same event.
    std::vector<std::u16string> shownNames;

protected:
    void OnShowSysEvent(CSysEvent* event) override {
        shownTypes.push_back(event->GetEventType());
        // Kinds without a nick name add an empty string instead of nothing, which keeps the two
        // lists aligned.
        if (auto* r = dynamic_cast<SAccReqInfo*>(event)) shownNames.push_back(r->m_nickName);
        else if (auto* a = dynamic_cast<SAccReqResInfo*>(event)) shownNames.push_back(a->m_nickName);
        else shownNames.emplace_back();
    }
};

// Loads the file into a fresh manager and gives its events' types, showing
// them all (which leaves the file deleted).
std::vector<uint32_t> LoadedTypes(RecordingSysEvents& man) {
    // The manager has to be fresh, because shownTypes only grows and earlier events would be
    // returned as well. Each ShowSysEvent takes one event off the list, which is what ends the
    // loop.
    man.Load();
    while (man.HasWaitingMsg()) man.ShowSysEvent();
    return man.shownTypes;
}

// Constructing the CProperty is what stores the value; the object itself is dropped at once.
void SetUserPref(const WCHAR* name, DWORD value) { CProperty(name, value, true, u""); }

class SysEvents : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        NRegEntries::SetPropUserId(kSysEventsUserKey);
        // The value 1 lets in the answers to access requests here and the note events below, so a
        // test starts with both kinds allowed.
        SetUserPref(NRegEntries::PROP_SPOT_REQ_VAL, 1);
        SetUserPref(u"Not Supported", 1);
    }
    // The selected key is state of the whole process and would otherwise stay in force for later
    // tests.
    void TearDown() override { NRegEntries::SetPropUserId(nullptr); }
};

TEST_F(SysEvents, AStoredListLoadsBackInOrderWithItsFields) {
    // With its terminator this name fills a field of 260 characters, or 520 bytes, exactly.
    const std::u16string longest(259, u'n');
    {
        RecordingSysEvents man;
        ASSERT_TRUE(man.AddEvent(new SSpotAvlInfo(0x0123456789ABCDEFull)));
        auto* request = new SAccReqInfo();
        request->m_userId = 77;
        request->m_nickName = longest;
        request->m_text = u"may I use your spot?";
        ASSERT_TRUE(man.AddEvent(request));
        auto* answer = new SAccReqResInfo();
        answer->m_userId = 78;
        // One character more than fits beside the terminator. Such a name is stored as empty, not
        // cut short, as the check on shownNames[2] shows.
        answer->m_nickName = std::u16string(260, u'x');
        answer->m_confirmed = true;
        ASSERT_TRUE(man.AddEvent(answer));
        ASSERT_TRUE(man.AddEvent(new SNoteArrvInfo(2)));
        ASSERT_TRUE(man.AddEvent(new SLoginTwiceInfo()));
        // Each record starts with a 4-byte type. In bytes they take 12 for the spot, 1048 for the
        // request with its two 520-byte texts, 529 for the answer, 5 for the note and 4 for the
        // second login, which has no body. With the 4-byte count the file has 1602.
        EXPECT_EQ(man.GetNumMsgs(), 5);
    }
    // The file holds the count and the five records at their fixed sizes.
    EXPECT_EQ(SysEventsSlurp(SysEventsFile()).size(), 4u + 12 + (4 + 4 + 1040) + (4 + 4 + 1 + 520) + 5 + 4);

    // Loading alone leaves the file in place, which lets the probe below load the same file again.
    RecordingSysEvents loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetNumMsgs(), 5);
    struct Probe : RecordingSysEvents {
        void OnShowSysEvent(CSysEvent* event) override {
            // The base class must still record type and name, since the checks below read its
            // lists too.
            RecordingSysEvents::OnShowSysEvent(event);
            if (auto* s = dynamic_cast<SSpotAvlInfo*>(event)) spot = s->m_spotId;
            if (auto* r = dynamic_cast<SAccReqInfo*>(event)) {
                requestUser = r->m_userId;
                requestText = r->m_text;
            }
            if (auto* a = dynamic_cast<SAccReqResInfo*>(event)) confirmed = a->m_confirmed;
            if (auto* n = dynamic_cast<SNoteArrvInfo*>(event)) note = n->m_noteType;
        }
        uint64_t spot = 0;
        uint32_t requestUser = 0;
        std::u16string requestText;
        bool confirmed = false;
        // Starts at -1 because 0 is itself used as a note type, so an event that was not shown
        // cannot pass for one.
        int note = -1;
    } probe;
    probe.Load();
    while (probe.HasWaitingMsg()) probe.ShowSysEvent();
    // The numbers follow the order of adding: 2 spot, 3 request, 4 answer, 5 note, 6 second login.
    EXPECT_EQ(probe.shownTypes, (std::vector<uint32_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(probe.spot, 0x0123456789ABCDEFull);
    EXPECT_EQ(probe.requestUser, 77u);
    EXPECT_EQ(probe.requestText, u"may I use your spot?");
    EXPECT_TRUE(probe.confirmed);
    EXPECT_EQ(probe.note, 2);
    // An ASSERT, because the next checks index into the list and must not run on a shorter one.
    ASSERT_EQ(probe.shownNames.size(), 5u);
    EXPECT_EQ(probe.shownNames[1], longest) << "259 characters fit";
    EXPECT_EQ(probe.shownNames[2], u"") << "260 characters do not";
    // The last event shown leaves an empty list: the file is deleted.
    EXPECT_FALSE(sysfs::exists(SysEventsFile()));
}

TEST_F(SysEvents, ShowingFromAnEmptyListDeletesTheFile) {
    // Creates a file of zero bytes, so that there is something to delete although the list is
    // empty.
    SysEventsWrite(SysEventsFile(), {});
    RecordingSysEvents man;
    man.ShowSysEvent();
    EXPECT_TRUE(man.shownTypes.empty());
    EXPECT_FALSE(sysfs::exists(SysEventsFile()));
    // With no file left, a load simply gives an empty list.
    man.Load();
    EXPECT_FALSE(man.HasWaitingMsg());
}

TEST_F(SysEvents, ADamagedOrPlantedFileLoadsOnlyTheRecordsItHolds) {
    std::vector<uint8_t> spot;  // a type-2 record
    PutU32(spot, 2);
    for (int i = 0; i < 8; ++i) spot.push_back(static_cast<uint8_t>(i + 1));
    std::vector<uint8_t> twice;
    PutU32(twice, 6);
    struct Case {
        const char* name;
        // Written to the file as it stands, whatever the number of records that follow it.
        uint32_t count;
        std::vector<std::vector<uint8_t>> records;
        size_t cut;  // bytes removed from the end
        std::vector<uint32_t> types;
    };
    // If only the type were skipped, the 6 behind it would load as an extra event and the result
    // would be 6, 6 instead of 6.
    const std::vector<uint8_t> unknown = [] {
        std::vector<uint8_t> r;
        PutU32(r, 7);
        PutU32(r, 6);  // would read as a second-login record if the body were skipped
        return r;
    }();
    // A record that is unknown or incomplete ends the load, and what came before it stays. Cutting
    // 3 bytes from the 20 of count, second login and spot leaves 9 of the spot's 12, so only type
    // 6 loads. A type of 1 in first place gives nothing at all, even though a whole record
    // follows.
    const Case cases[] = {
        {"a count far beyond its records", 1000000, {spot, twice}, 0, {2, 6}},
        {"an unknown type ends the load", 3, {twice, unknown, spot}, 0, {6}},
        {"a type below the kinds",
         2,
         {[] {
              std::vector<uint8_t> r;
              PutU32(r, 1);
              return r;
          }(),
          twice},
         0,
         {}},
        {"a record cut short", 2, {twice, spot}, 3, {6}},
        {"a count cut short", 1, {}, 2, {}},
        {"a count of zero", 0, {twice}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        PutU32(bytes, c.count);
        for (const auto& r : c.records) bytes.insert(bytes.end(), r.begin(), r.end());
        // The cut must not exceed the bytes built so far, as the unsigned subtraction would wrap
        // to a huge size.
        bytes.resize(bytes.size() - c.cut);
        SysEventsWrite(SysEventsFile(), bytes);
        RecordingSysEvents man;
        EXPECT_EQ(LoadedTypes(man), c.types);
    }
}

TEST_F(SysEvents, PreferencesDecideWhichEventsEnterAndStay) {
    struct Case {
        DWORD spotReq;
        DWORD notes;
        bool answerIn;
        bool noteIn;
    };
    // The first number rules the answers, the second the notes. The row with 2 and 2 shows that
    // only 1 lets events in, not just any value other than 0.
    const Case cases[] = {{1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {2, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spotReq << " " << c.notes);
        SetUserPref(NRegEntries::PROP_SPOT_REQ_VAL, c.spotReq);
        SetUserPref(u"Not Supported", c.notes);
        RecordingSysEvents man;
        // Spot events get in under every row, so the count below starts from 1.
        EXPECT_TRUE(man.AddEvent(new SSpotAvlInfo(1)));
        EXPECT_EQ(man.AddEvent(new SAccReqResInfo(CCapAccessConfIE())), c.answerIn);
        EXPECT_EQ(man.AddEvent(new SNoteArrvInfo(1)), c.noteIn);
        // The booleans count as 0 or 1: the row with 1 and 0 expects 1 + 1 + 0 = 2 events.
        EXPECT_EQ(man.GetNumMsgs(), 1 + c.answerIn + c.noteIn);
        // Load replaces the list and does not append to it; otherwise the three events of the
        // first row would become six.
        man.Load();
        EXPECT_EQ(man.GetNumMsgs(), 1 + c.answerIn + c.noteIn) << "refused events are never stored";
        while (man.HasWaitingMsg()) man.ShowSysEvent();
    }
}

TEST_F(SysEvents, AChangedPreferenceDropsTheEventsItNoLongerAllowsButNotLoadedOnes) {
    RecordingSysEvents man;
    ASSERT_TRUE(man.AddEvent(new SSpotAvlInfo(1)));
    ASSERT_TRUE(man.AddEvent(new SAccReqResInfo(CCapAccessConfIE())));
    ASSERT_TRUE(man.AddEvent(new SNoteArrvInfo(0)));
    ASSERT_TRUE(man.AddEvent(new SLoginTwiceInfo()));
    SetUserPref(NRegEntries::PROP_SPOT_REQ_VAL, 0);
    // Changing the stored value does nothing to the list by itself; this call makes the manager
    // check its events again. The answer goes, so four events become three.
    man.UserPrefsChg();
    EXPECT_EQ(man.GetNumMsgs(), 3);
    // Events read back carry no condition: a later change keeps them all.
    RecordingSysEvents loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetNumMsgs(), 4) << "the file is rewritten only by the next save";
    SetUserPref(u"Not Supported", 0);
    // The note stays although its preference is now 0, because it came from the file.
    loaded.UserPrefsChg();
    EXPECT_EQ(loaded.GetNumMsgs(), 4);
    while (man.HasWaitingMsg()) man.ShowSysEvent();
    // The note, type 5, is still here too: this manager was not told about the second change.
    EXPECT_EQ(man.shownTypes, (std::vector<uint32_t>{2, 5, 6}));
}

TEST_F(SysEvents, EventsBuiltFromTheServiceCarryItsTexts) {
    // Four bytes of user id with the lowest first, the nick name from byte 4 and the text from
    // byte 36. The zeroed array supplies the other id bytes and the ends of both texts.
    unsigned char request[36 + 255] = {};
    request[0] = 9;
    std::memcpy(request + 4, "ann", 3);
    std::memcpy(request + 36, "let me in", 9);
    SAccReqInfo fromService(CCapReqAccsNotifIE(request, sizeof(request)));
    EXPECT_EQ(fromService.m_userId, 9u);
    EXPECT_EQ(fromService.m_nickName, u"ann");
    EXPECT_EQ(fromService.m_text, u"let me in");
    EXPECT_EQ(fromService.GetEventType(), 3u);
}

TEST_F(SysEvents, TheFileIsWrittenOnlyInTheUsersOwnFolder) {
    ASSERT_EQ(NConductorGlobals::SysEventsMan, nullptr) << "the desktop installs its own";
    {
        RecordingSysEvents man;
        ASSERT_TRUE(man.AddEvent(new SLoginTwiceInfo()));
    }
    const std::string file = SysEventsFile();
    ASSERT_TRUE(sysfs::exists(file));
    EXPECT_NE(file.find("/users/" + std::to_string(geteuid()) + "/"), std::string::npos) << file;
    EXPECT_FALSE(sysfs::exists(SysEventsHostPath(NFileOpers::GetFullPath(u"SysEvents.inf"))));
}

// Adds one event in a fresh process, whose user folder is checked anew.
ZUVO_CHILD_ROLE(sysevents_add_one) {
    RecordingSysEvents man;
    // Distinct exit codes: 1 for a refused event, 2 for a list that does not hold exactly one.
    if (!man.AddEvent(new SLoginTwiceInfo())) return 1;
    return man.GetNumMsgs() == 1 ? 0 : 2;
}

TEST_F(SysEvents, AUserFolderThatIsALinkReceivesNothing) {
    // A link planted where the user's folder is, pointing at a folder
    // someone else chose.
    const sysfs::path elsewhere = sysfs::path(m_root.Path()) / "elsewhere";
    sysfs::create_directories(elsewhere);
    const sysfs::path mine = sysfs::path(m_root.Path()) / "users" / std::to_string(geteuid());
    // The real folder has to go first, since creating a link fails where something already exists.
    sysfs::remove_all(mine);
    sysfs::create_directories(mine.parent_path());
    sysfs::create_directory_symlink(elsewhere, mine);
    zuvo::test::ChildProcess child("sysevents_add_one");
    EXPECT_EQ(child.Wait(), 0) << "the event is kept in memory";
    // A write that followed the link would have left a file here.
    EXPECT_TRUE(sysfs::is_empty(elsewhere));
}

// args: "limited" to save while the process may write no more than 8 bytes
// to any file (a full disk). Adds a second event to the one saved before.
ZUVO_CHILD_ROLE(sysevents_save) {
    NRegEntries::SetPropUserId(kSysEventsUserKey);
    if (!args.empty() && args[0] == "limited") {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            8, 8
        };
        // Only writing is limited, so the Load below can still read a file longer than 8 bytes.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
    }
    RecordingSysEvents man;
    man.Load();
    // The first run stores spot 40 and the second adds spot 41.
    man.AddEvent(new SSpotAvlInfo(static_cast<uint64_t>(man.GetNumMsgs()) + 40));
    // Tells how many events are in memory, not whether the save worked; the parent finds that out
    // by comparing the file.
    return man.GetNumMsgs();
}

TEST_F(SysEvents, ASaveThatCannotWriteEverythingKeepsThePreviousFile) {
    zuvo::test::ChildProcess first("sysevents_save", {});
    ASSERT_EQ(first.Wait(), 1);
    const std::string before = SysEventsSlurp(SysEventsFile());
    // The count and one 12-byte spot record. Even this is more than 8 bytes, so the limited child
    // cannot write its longer list in full.
    ASSERT_EQ(before.size(), 4u + 12);
    zuvo::test::ChildProcess limited("sysevents_save", {"limited"});
    EXPECT_EQ(limited.Wait(), 2) << "the list in memory stays";
    EXPECT_EQ(SysEventsSlurp(SysEventsFile()), before);
    // The failed save must not leave a temporary file behind either. Searching backwards from
    // position 0 matches the prefix only at the start of a name.
    for (auto& e : sysfs::directory_iterator(sysfs::path(SysEventsFile()).parent_path()))
        EXPECT_EQ(e.path().filename().string().rfind(".~zuvo-", 0), std::string::npos) << e.path();
}

}  // namespace
