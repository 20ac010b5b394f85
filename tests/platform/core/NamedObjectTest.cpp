/*
 * Exercises events, mutexes and file mappings through their Win32-style calls, mostly by name, and
 * checks the files some of them leave on the host. A successful create reports through the last
 * error whether it made the object or found it, so the tests read GetLastError straight after the
 * call and before anything that could overwrite it. State set through one handle is then observed
 * through another, which shows whether two names or two handles lead to the same object. Closing
 * handles and unmapping views in a chosen order shows when an object ends. The last test runs
 * opens against closes on two threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/MachineRoot.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

class NamedEventTest : public zuvo::test::MachineRootTest {};

// A plain name and "Local\\" name the session's object; "Global\\" names the
// machine's, another object, also for root.
TEST_F(NamedEventTest, PlainAndLocalNamesShareTheSessionsObjectAndGlobalNamesTheMachines) {
    // Auto-reset and unset at birth. The second create below asks for the opposite of both, so a
    // mix-up of kind or state would show in the waits.
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, u"ZUVO_CALLBACK1_K");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // "Local\\" names the same object; the creator's kind and state hold.
    HANDLE b = CreateEventW(nullptr, TRUE, TRUE, u"Local\\ZUVO_CALLBACK1_K");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE c = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, u"Local\\ZUVO_CALLBACK1_K");
    ASSERT_NE(c, nullptr);
    // The handle b came from a create that asked for a set event. The timeout shows that this wish
    // was ignored because the event existed already.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(c));
    // The signal was set through c and is taken through b, so a finds nothing left on the next
    // line. Three handles thus act on one state.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);  // auto-reset: the first wait took it
    // The machine's name is another object, made new.
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"Global\\ZUVO_CALLBACK1_K"), nullptr);
    // Manual-reset and set from the start, unlike the session's event. The wait on g succeeds
    // while the one on a still times out, so the two share no state.
    HANDLE g = CreateEventW(nullptr, TRUE, TRUE, u"Global\\ZUVO_CALLBACK1_K");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(g, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    // Names are exact: another case is another object.
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"zuvo_callback1_k"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    for (HANDLE h : {a, b, c, g}) CloseHandle(h);
}

TEST_F(NamedEventTest, RepeatedSetsMergeAndManualResetReleasesEveryWaiter) {
    HANDLE autoEv = CreateEventW(nullptr, FALSE, FALSE, u"Auto");
    // An event holds a flag and not a count. Five sets with no wait between them leave one signal,
    // which the first wait takes, so the second one times out.
    for (int i = 0; i < 5; ++i) SetEvent(autoEv);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);

    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, u"Manual");
    std::atomic<int> woke{0};
    // The comparison adds 1 for a successful wait and 0 otherwise. Nothing has to make sure the
    // waiters are already waiting: a manual-reset event stays set, so a thread that arrives after
    // SetEvent passes too.
    std::thread w1([&] { woke += WaitForSingleObject(manual, 10000) == WAIT_OBJECT_0; });
    std::thread w2([&] { woke += WaitForSingleObject(manual, 10000) == WAIT_OBJECT_0; });
    SetEvent(manual);
    w1.join();
    w2.join();
    EXPECT_EQ(woke, 2);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(autoEv);
    CloseHandle(manual);
}

TEST_F(NamedEventTest, MixesWithLocalEventsInOneWait) {
    // One event has no name and the other has, yet both go into the same wait array. Both are
    // auto-reset, so a satisfied wait uses up the signals it was satisfied by.
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE named = CreateEventW(nullptr, FALSE, FALSE, u"Mixed");
    HANDLE both[2] = {local, named};
    // The setter opens a handle of its own by name, so the signal reaches the waiting thread
    // through the named object and not through a handle the two share.
    std::thread setter([&] {
        HANDLE other = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"Mixed");
        SetEvent(other);
        CloseHandle(other);
    });
    // Index 1 is the named event. This wait also takes its signal, so both events are unset again
    // before the next step.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
    setter.join();
    SetEvent(local);
    SetEvent(named);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);  // lowest index first, only it taken
    // Only the named event is still set here. A wait for all must time out without taking that
    // signal, or the wait after the next SetEvent(local) would fail, since nothing sets the named
    // event again.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(local);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(local);
    CloseHandle(named);
}

TEST_F(NamedEventTest, GoesWithItsLastHandleAndComesBackFresh) {
    // Made manual-reset and set, the reverse of the second creation below, so that anything kept
    // from the first life of the name would show.
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, u"Gone");
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    CloseHandle(e);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"Gone"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    e = CreateEventW(nullptr, FALSE, FALSE, u"Gone");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // neither set nor manual-reset any more
    SetEvent(e);
    // One success followed by a timeout proves the new event is auto-reset. A manual-reset one
    // would pass both waits.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST_F(NamedEventTest, BadNamesAreRefused) {
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"NeverMade"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A name that tries to leave the run folder stays a name inside it.
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, u"..\\..\\escape/../x");
    ASSERT_NE(e, nullptr);
    struct stat st {};
    // One place the climbing name could end up is a file x directly under the machine root, so
    // nothing may exist there while the event is open.
    EXPECT_NE(stat((m_root.Path() + "/x").c_str(), &st), 0);
    CloseHandle(e);
    // Names up to MAX_PATH characters work, however long their escaped form;
    // longer ones are refused as on the product's platform.
    std::u16string longest(MAX_PATH, u'\u00e9'), other = longest;
    // The two names differ in their last character alone. If long names were cut short anywhere,
    // both would lead to one event, and the create of b would report ERROR_ALREADY_EXISTS.
    other.back() = u'x';
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, longest.c_str());
    HANDLE b = CreateEventW(nullptr, FALSE, FALSE, other.c_str());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // a different name is a different event
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    // One character over the limit, not counting the terminator. The other arguments of the three
    // creates below are valid, so the length is the only thing left to refuse.
    std::u16string tooLong(MAX_PATH + 1, u'n');
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(NamedEventTest, RunFolderAndObjectsAdmitOnlyUserAndGroup) {
    // The mask is set for the whole process, so it is put back before the first assertion that
    // could leave the test. With 022 in force a plain create with mode 0660 would end as 0640, and
    // the folder's 0770 as 0750.
    mode_t previous = umask(022);  // a usual umask would take the group's write right away
    // The machine's names, which the run folder holds.
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, u"Global\\Rights");
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\Rights");
    // One name serves an event, a mutex and a section at the same time. The kind is part of what
    // picks the path, so they do not collide.
    HANDLE s = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Global\\Rights");
    umask(previous);
    ASSERT_TRUE(e && m && s);
    // The event has two rows because it keeps two files. The handles stay open until the loop is
    // done, as the files would go with them.
    struct Expect {
        std::string path;
        mode_t mode;
    } cases[] = {
        {zuvo::machine::RunPath(), 0770},
        {zuvo::machine::RunObjectPath("event", u"Rights"), 0660},
        {zuvo::machine::RunObjectPath("eventfifo", u"Rights"), 0660},
        {zuvo::machine::RunObjectPath("mutex", u"Rights"), 0660},
        {zuvo::machine::RunObjectPath("section", u"Rights"), 0640},  // only its maker writes it
    };
    for (const auto& c : cases) {
        struct stat st {};
        // Has to stop the test on failure, since the mode in st means nothing when stat did not
        // succeed.
        ASSERT_EQ(stat(c.path.c_str(), &st), 0) << c.path;
        // The mask drops the file type bits, which differ between a folder, a fifo and a plain
        // file, and leaves the permission bits to compare.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.path;
    }
    for (HANDLE h : {e, m, s}) CloseHandle(h);
}

class SectionTest : public zuvo::test::MachineRootTest {};

TEST_F(SectionTest, NamedSectionIsZeroFilledSharedAndLivesWithItsViews) {
    HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 300, u"Block");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* p = static_cast<unsigned char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 300));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    // Six bytes: five letters and the terminator, so that the other view can compare it as a C
    // string.
    std::memcpy(p, "hello", 6);

    HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 300, u"Block");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A byte count of 0 maps from the offset to the end of the section, here the whole of it.
    auto* q = static_cast<const char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "hello");
    // A read-only opener cannot write.
    HANDLE ro = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Block");
    ASSERT_NE(ro, nullptr);
    // The open itself succeeds with read access. The refusal comes when a view asks for more than
    // the handle was opened with.
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(ro);

    // The views keep the section after every handle is closed.
    CloseHandle(a);
    CloseHandle(b);
    // Both creating handles are closed by now, so only the views p and q can have kept the name
    // alive. This handle has to be closed as well before the views go, or it would hold the
    // section itself.
    HANDLE again = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Block");
    ASSERT_NE(again, nullptr);
    CloseHandle(again);
    EXPECT_TRUE(UnmapViewOfFile(p));
    EXPECT_TRUE(UnmapViewOfFile(q));
    // The address was given back one line above, so a second unmap finds no view there and fails
    // instead of being ignored.
    EXPECT_FALSE(UnmapViewOfFile(q));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

    // Gone with the last view: made again, it is zero-filled again.
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Block"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE fresh = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 300, u"Block");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* r = static_cast<const char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(r, nullptr);
    // The first section held 'h' at this place. A zero shows that its contents did not carry over
    // to the new one.
    EXPECT_EQ(r[0], 0);
    UnmapViewOfFile(r);
    CloseHandle(fresh);
}

TEST_F(SectionTest, UnnamedSectionsAreSeparate) {
    HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    ASSERT_TRUE(a && b);
    // Write access is enough to read the view too, which the check of pb[0] relies on.
    auto* pa = static_cast<char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
    auto* pb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_TRUE(pa && pb);
    pa[0] = 'x';
    EXPECT_EQ(pb[0], 0);
    UnmapViewOfFile(pa);
    UnmapViewOfFile(pb);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(SectionTest, BadArgumentsFailWithTheirErrors) {
    // 70000 is chosen to reach 4464 bytes past 65536, the mapping granularity, so that one
    // non-zero offset is valid and the next multiple, 131072, is not.
    HANDLE s = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 70000, u"Args");
    ASSERT_NE(s, nullptr);
    HANDLE ro = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 100, nullptr);
    ASSERT_NE(ro, nullptr);
    // In the offset and size rows one value is wrong at a time: 4096 is no multiple of 65536,
    // 70001 is one byte more than the section has, and 131072 is aligned but out of range. The
    // order of the rows matters, because cases[5] is used further down as the event handle.
    struct Case {
        const char* what;
        HANDLE section;
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } cases[] = {
        {"offset not on the granularity", s, FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"view beyond the section", s, FILE_MAP_READ, 0, 70001, ERROR_ACCESS_DENIED},
        {"offset at the end", s, FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},
        {"write on a read-only section", ro, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {"no access at all", s, 0, 0, 0, ERROR_ACCESS_DENIED},
        {"not a section", CreateEventW(nullptr, FALSE, FALSE, nullptr), FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapViewOfFile(c.section, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    void* tail = MapViewOfFile(s, FILE_MAP_READ, 0, 65536, 0);  // the rest of the section
    EXPECT_NE(tail, nullptr);
    UnmapViewOfFile(tail);

    struct CreateCase {
        const char* what;
        HANDLE file;
        DWORD protect;
        DWORD size;
        DWORD error;
    } creates[] = {
        {"a file handle", cases[5].section, PAGE_READWRITE, 10, ERROR_INVALID_HANDLE},
        {"size 0", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"no page protection", INVALID_HANDLE_VALUE, SEC_COMMIT, 10, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : creates) {
        EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, u"Bad"), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // A section is nothing to wait on.
    HANDLE ev = cases[5].section;
    // The event is a valid handle to wait on, so the failure of the joint wait comes from the
    // section beside it. One unfit handle fails the whole call.
    HANDLE mixed[2] = {ev, s};
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    // The event was created inside the table, so this is where it is closed.
    for (HANDLE h : {s, ro, ev}) CloseHandle(h);
}

class NamedMutexTest : public zuvo::test::MachineRootTest {};

TEST_F(NamedMutexTest, ThreadEndingWhileOwningLeavesItAbandonedToTheNext) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Owned");
    // The thread takes the mutex and ends without releasing it. The join makes sure it is over
    // before the main thread waits.
    std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    owner.join();
    // An abandoned wait still grants ownership. The next wait by the same thread therefore only
    // raises the count to two, and it takes two releases to free the mutex.
    EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // now owned (twice) by this thread
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(NamedMutexTest, ExistsOnlyWhileSomeoneHoldsIt) {
    HANDLE m = CreateMutexW(nullptr, TRUE, u"Held");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Opened and closed while m is still held, which must not end the mutex. The name goes only
    // when m is closed as well.
    HANDLE o = OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\Held");
    ASSERT_NE(o, nullptr);
    CloseHandle(o);
    ReleaseMutex(m);
    CloseHandle(m);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Held"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    m = CreateMutexW(nullptr, FALSE, u"Held");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The first mutex was owned from its creation. This one is made without an owner, so a wait of
    // 0 ms gets it at once.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
    CloseHandle(m);
}

// The files of a named object stay while any handle holds it and go with
// the last one, so the run folder keeps nothing of objects that are gone.
TEST(NamedObjectFiles, GoWithTheLastHandle) {
    // Made before the table, whose paths are computed while it is being built, and destroyed after
    // it, as locals go in reverse order.
    zuvo::test::MachineRoot root;
    struct Kind {
        const char* what;
        std::vector<std::string> files;
        std::function<HANDLE()> make;
    } kinds[] = {
        {"event",
         {zuvo::machine::NamedObjectPath("event", u"Files"), zuvo::machine::NamedObjectPath("eventfifo", u"Files")},
         [] { return CreateEventW(nullptr, TRUE, FALSE, u"Files"); }},
        {"mutex",
         {zuvo::machine::NamedObjectPath("mutex", u"Files")},
         [] { return CreateMutexW(nullptr, FALSE, u"Files"); }},
        {"section",
         {zuvo::machine::NamedObjectPath("section", u"Files")},
         [] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Files"); }},
    };
    auto exists = [](const std::string& path) {
        struct stat st {};
        // lstat does not follow links, so even a link that leads nowhere would count as a file
        // left behind.
        return lstat(path.c_str(), &st) == 0;
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        HANDLE first = k.make();
        HANDLE second = k.make();
        ASSERT_TRUE(first && second);
        // The creating handle goes first. The files must survive that, since the second handle
        // still holds the object and it does not matter which of them made it.
        CloseHandle(first);
        for (const auto& f : k.files) EXPECT_TRUE(exists(f)) << f;
        CloseHandle(second);
        for (const auto& f : k.files) EXPECT_FALSE(exists(f)) << f;
    }
    // A section lives on with its view, and its file with it.
    HANDLE s = kinds[2].make();
    void* view = MapViewOfFile(s, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    CloseHandle(s);
    EXPECT_TRUE(exists(kinds[2].files[0]));
    UnmapViewOfFile(view);
    EXPECT_FALSE(exists(kinds[2].files[0]));
}

}  // namespace

// A program that opens a named object just as another one lets go of the
// last handle (which removes its file) must get the object, made afresh or
// opened: a block the running program publishes its window in cannot be
// refused because someone merely looked at it a moment before.
TEST(NamedObjectFiles, AnOpenRacingTheLastCloseGetsTheObject) {
    zuvo::test::MachineRoot root;
    // The section's look asks for read-only pages and its make for writable ones, so make has to
    // succeed even when look was the one that created the section. For the mutex both calls are
    // alike.
    struct Kind {
        const char* what;
        std::function<HANDLE()> look;
        std::function<HANDLE()> make;
    } kinds[] = {
        {"section", [] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4, u"Race"); },
         [] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, u"Race"); }},
        {"mutex", [] { return CreateMutexW(nullptr, FALSE, u"Race"); },
         [] { return CreateMutexW(nullptr, FALSE, u"Race"); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        // One thread opens and closes the object over and over, as a poller
        // does; the other opens it for writing while that goes on.
        std::atomic<bool> stop{false};
        // A null handle is passed over here, since only failures of make are counted. The lambda
        // holds stop and k by reference, so the thread must be joined before this round of the
        // loop ends.
        std::thread looker([&] {
            while (!stop) {
                HANDLE h = k.look();
                if (h) CloseHandle(h);
            }
        });
        int refused = 0;
        DWORD error = 0;
        // The collision cannot be forced, so many short rounds give it the chance to happen.
        // Failures are counted and not asserted on the spot: leaving the test early would destroy
        // a thread that is still joinable, which ends the program.
        for (int i = 0; i < 3000; ++i) {
            HANDLE h = k.make();
            if (!h) {
                ++refused;
                // Kept at once, because the calls of later rounds can overwrite the last error
                // before it is printed.
                error = GetLastError();
                continue;
            }
            CloseHandle(h);
        }
        // Must come before the join, as the looker loops until it sees the flag.
        stop = true;
        looker.join();
        EXPECT_EQ(refused, 0) << "last error " << error;
    }
}
