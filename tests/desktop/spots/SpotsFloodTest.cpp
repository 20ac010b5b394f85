// The spots page under a refresh flood: the relay's thread rebuilds the
// model's list from the engine's records every 10 ms for a second (known
// records updated in place, their texts changing), and the GUI thread
// refreshes and paints after each rebuild while the user holds a row open.
// The open row stays open on its record, the thread answers a posted
// message between refreshes, and the texts are read only under the model's
// hold (the sanitizer stage sees any read of a text being replaced).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "SpotsTestSupport.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

namespace spots_test {

namespace {

namespace ze = zuvo::zuvoeng;

constexpr int kFloodSpots = 40;

// The engine's list of a round: the same networks, each round with other
// signals, providers and a name that changes length.
ze::CApInfoExtVec FloodRound(int round) {
    std::vector<ze::CApInfoExt> records;
    for (int i = 0; i < kFloodSpots; ++i) {
        ze::CApInfoExt engine;
        char mac[13];
        std::snprintf(mac, sizeof mac, "0021aa0000%02x", i);
        engine.SetBssid(mac);
        engine.SetSsid(i == 0 ? "Held Open"
                              : "Flood " + std::to_string(i) + std::string(static_cast<size_t>(round % 7), 'x'));
        engine.SetApInfo(static_cast<ze::EAP_INFO>(2));
        engine.SetNormalRssi(static_cast<float>((i * 7 + round * 3) % 100) / 10.0f);
        engine.SetApType(ze::AP_TYPE_EXT_PUBLIC);
        engine.SetProvider(u"Provider " + std::u16string(static_cast<size_t>(round % 13 + 1), u'p'));
        records.push_back(engine);
    }
    ze::CApInfoExtVec list;
    list.SetApInfoExtVec(records);
    return list;
}

}  // namespace

TEST_F(SpotsViewTest, ARefreshFloodKeepsTheOpenRowAndTheThreadAnswering) {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    db.PrepareGuiAPInfoList(FloodRound(0));
    view.RefreshSpots(false);
    hl::DispatchPending();
    const int open = RowOf("Held Open");
    ASSERT_GE(open, 0);
    const LONG heldKey = view.List().GetRowKey(open);
    view.List().Select(open, TRUE);
    view.List().OnSelChange();

    std::atomic<int> rebuilt{0};
    std::atomic<bool> done{false};
    std::thread relay([&] {
        // About a second of rebuilds, one every 10 ms.
        for (int round = 1; round <= 100; ++round) {
            db.PrepareGuiAPInfoList(FloodRound(round));
            rebuilt.store(round);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done.store(true);
    });
    int refreshed = 0, answered = 0, posted = 0;
    bool openKept = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((!done.load() || refreshed < rebuilt.load()) && std::chrono::steady_clock::now() < deadline) {
        const int now = rebuilt.load();
        if (now == refreshed) {
            std::this_thread::yield();
            continue;
        }
        refreshed = now;
        view.RefreshSpots(false);
        view.List().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // Input between refreshes is answered: a posted message comes through.
        view.List().PostMessage(WM_NULL, 0, 0);
        ++posted;
        MSG msg{};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_NULL && msg.hwnd == view.List().m_hWnd) ++answered;
            ::DispatchMessageW(&msg);
        }
        openKept = openKept && view.List().GetRowKey(view.List().GetCurSel()) == heldKey;
    }
    relay.join();
    EXPECT_EQ(refreshed, 100);
    EXPECT_EQ(answered, posted);
    EXPECT_TRUE(openKept);
    EXPECT_EQ(view.List().GetRowKey(view.List().GetCurSel()), heldKey);
    EXPECT_EQ(static_cast<int>(RowKeys().size()), kFloodSpots + view.List().CaptionCount());
    {
        // The rows show the last round's texts.
        CRefCountPtr<SGuiAPInfo> held = db.GetAPByPointer(heldKey);
        ASSERT_TRUE(held);
        auto hold = db.Hold();
        EXPECT_EQ(Narrow(CString(held->m_provider.c_str())), "Provider " + std::string(100 % 13 + 1, 'p'));
    }
}

}  // namespace spots_test
