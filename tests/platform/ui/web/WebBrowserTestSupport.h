// Shared pieces of the browser control's tests: a headless screen, a fresh
// machine root, the test bundle with dialog 744 (browser control 1657), and
// a message pump that runs until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MachineRootFixture.h"
#include "platform/Bstr.h"
#include "platform/ui/afx/Afx.h"
#include "platform/ui/web/WebBrowser.h"

namespace zuvo::test {

class WebBrowserTest : public MachineRootTest {
protected:
    void SetUp() override;
    void TearDown() override;
    HMODULE bundle_ = nullptr;
};

// Dispatches this thread's messages until `done` holds; false after timeoutMs.
bool PumpWebUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// IWebBrowser2::Navigate with flags and extra headers (none when empty).
HRESULT NavigateWeb(IWebBrowser2* browser, const std::u16string& url, LONG flags = 0,
                    const std::u16string& headers = u"");

std::string WebText(const VARIANT* v);
std::string WebText(BSTR b);

}  // namespace zuvo::test
