// The counted reference: copies share one object, each release comes from
// exactly one holder, and the object dies with the last one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "CRefCountPtr.h"

namespace {

struct PtrRecord : CRefCountObj {
    explicit PtrRecord(std::atomic<int>* deaths) : m_deaths(deaths) {}
    ~PtrRecord() override { ++*m_deaths; }
    std::atomic<int>* m_deaths;
};

}  // namespace

TEST(RefCountPtr, EmptyHoldsNullAndReleasesNothing) {
    CRefCountPtr<PtrRecord> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.Get(), nullptr);
    CRefCountPtr<PtrRecord> copy = empty;
    EXPECT_TRUE(copy.IsEmpty());
    copy.Reset();
    EXPECT_EQ(empty, CRefCountPtr<PtrRecord>(nullptr));
}

TEST(RefCountPtr, CopiesAddAReferenceAndTheLastHolderDeletes) {
    std::atomic<int> deaths{0};
    auto* raw = new PtrRecord(&deaths);
    {
        CRefCountPtr<PtrRecord> first(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        {
            CRefCountPtr<PtrRecord> second = first;
            CRefCountPtr<PtrRecord> third;
            third = second;
            EXPECT_EQ(raw->GetRefCount(), 3);
            EXPECT_EQ(second.Get(), raw);
            EXPECT_EQ(third, first);
        }
        EXPECT_EQ(raw->GetRefCount(), 1);
        EXPECT_EQ(deaths, 0);
        // Moving hands the reference over without counting.
        CRefCountPtr<PtrRecord> moved = std::move(first);
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_EQ(raw->GetRefCount(), 1);
        // Assigning a holder to itself keeps the object.
        CRefCountPtr<PtrRecord>& alias = moved;
        moved = alias;
        EXPECT_EQ(raw->GetRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefCountPtr, AssignmentReleasesTheOldObjectOnce) {
    std::atomic<int> deathsA{0}, deathsB{0};
    CRefCountPtr<PtrRecord> a(new PtrRecord(&deathsA));
    CRefCountPtr<PtrRecord> b(new PtrRecord(&deathsB));
    a = b;
    EXPECT_EQ(deathsA, 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    a = CRefCountPtr<PtrRecord>();
    b.Reset();
    EXPECT_EQ(deathsB, 1);
}

TEST(RefCountPtr, CopiesOnManyThreadsDeleteTheObjectOnce) {
    std::atomic<int> deaths{0};
    CRefCountPtr<PtrRecord> shared(new PtrRecord(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy = shared] {
            for (int i = 0; i < 5000; ++i) {
                CRefCountPtr<PtrRecord> more = copy;
                CRefCountPtr<PtrRecord> moved = std::move(more);
            }
        });
    }
    shared.Reset();
    for (auto& t : threads) t.join();
    EXPECT_EQ(deaths, 1);
}
