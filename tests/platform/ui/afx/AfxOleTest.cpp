// OLE for the framework's GUI thread: started once per thread in an
// apartment of that thread, its message filter's switches kept, and undone
// by AfxOleTerm without touching a COM start the thread made itself.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Com.h"
#include "platform/ui/afx/AfxOle.h"

namespace {

TEST(AfxOle, StartsOnceInAnApartmentAndEndsWhatItStarted) {
    std::thread([] {
        EXPECT_EQ(AfxOleGetMessageFilter(), nullptr);
        ASSERT_TRUE(AfxOleInit());
        EXPECT_TRUE(AfxOleInit()) << "a second call only answers";
        COleMessageFilter* filter = AfxOleGetMessageFilter();
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(filter->IsBusyDialogEnabled());
        filter->EnableBusyDialog(FALSE);
        filter->EnableNotRespondingDialog(FALSE);
        EXPECT_FALSE(AfxOleGetMessageFilter()->IsBusyDialogEnabled());
        EXPECT_FALSE(AfxOleGetMessageFilter()->IsNotRespondingDialogEnabled());
        // The thread is in an apartment of its own.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        AfxOleTerm();
        EXPECT_EQ(AfxOleGetMessageFilter(), nullptr);
        // COM is gone from the thread: it may start again in another model.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();

    std::thread([] {
        // A thread that runs COM already keeps it after OLE's end.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_TRUE(AfxOleInit());
        EXPECT_NE(AfxOleGetMessageFilter(), nullptr);
        AfxOleTerm();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE) << "still started";
        CoUninitialize();
        CoUninitialize();
    }).join();
}

}  // namespace
