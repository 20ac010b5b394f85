// Shared pieces of the dialog and menu tests: a headless screen and a fresh
// machine root, test controls that answer WM_GETDLGCODE as the standard
// buttons, edits and statics do, and a script of steps run one after another
// from inside whatever loop (a dialog's or a menu's) is running.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/Threads.h"
#include "platform/WinError.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Menu.h"
#include "platform/ui/User.h"

namespace zuvo::test {

class DialogTest : public MachineRootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the steps in order, each from a message posted after the input
    // the step before injected, so each step sees the effect of the last.
    void Script(std::vector<std::function<void()>> steps);
    // Top-level windows of this thread.
    static int WindowCount();

    HMODULE bundle_ = nullptr;
    HWND helper_ = nullptr;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    static DialogTest* s_current;
    static LRESULT HelperProc(HWND, UINT, WPARAM, LPARAM);
};

// The test controls' classes ("Button", "Edit", "Static"), registered once.
void RegisterTestControls();

}  // namespace zuvo::test
