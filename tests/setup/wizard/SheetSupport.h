// The wizard's sheet in the test process: each test's body runs in a child
// of the test binary (fresh singletons) over the scenario's machine root
// and web fixture, with the browser control's pages scripted; the sheet
// runs modally on the body's thread, driven by steps that a thread timer
// runs inside every modal loop (the sheet's and its message boxes').
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "EngineScenario.h"
#include "ZuvoWizard.h"

namespace zuvo::test::wizard {

using SheetStep = std::function<bool(CZuvoWizard&)>;

// Runs the sheet modally with `steps`; a run whose steps are not all done
// within `limit` is ended with -5.
INT_PTR RunSheet(CZuvoWizard& sheet, std::vector<SheetStep> steps,
                 std::chrono::seconds limit = std::chrono::seconds(120));
// A step that presses a wizard button (PSBTN_NEXT or PSBTN_BACK) once the
// page is `page` and the button is shown and enabled.
SheetStep Press(int page, int button);
// A step that ticks the welcome page's acceptance box as a click does.
SheetStep TickAccept();

// How many steps the last run completed.
size_t StepsDone();

// The active page's hit number (0 when none).
int ActivePage(CZuvoWizard& sheet);
std::u16string SheetItemText(HWND window, int id);
bool ItemVisible(HWND window, int id);
bool ItemEnabled(HWND window, int id);

// The message box of that caption over the sheet: answers it with the
// button's command; false while it is not there.
bool AnswerBox(const char16_t* caption, int button, std::u16string* text = nullptr);

// The body's own folder for the log and the animation file, made the
// current folder; the wizard's folder is this binary's.
std::string EnterWorkFolder(const std::string& root);
// The wizard's folder (this binary's, ending in "/").
std::string ProgramFolder();

// The fake package (ZUVO_FAKE_PACKAGE's `mode`) as "Setup" beside the
// wizard, signed as the real one is, writing "libUtils.so" first.
void UseFakePackage(const std::string& mode);

// The installing page held still for a picture. The work folder's
// "ZuvoAnimation.gif" becomes the shipped one with its first frame shown
// for minutes (so that the animation is on that frame once it has drawn
// it); StillInstallingPage holds while the package has not yet told its
// last file `lastFile`, or the animation has not yet drawn, and then stops
// the marquee and the animation for the picture.
bool HoldAnimationOnItsFirstFrame(const std::string& workFolder);
bool StillInstallingPage(CZuvoWizard& sheet, const std::string& lastFile);

// Machine-hive key and value helpers.
bool MakeMachineKey(const char16_t* path);
bool SetUserString(const char16_t* key, const char16_t* name, const std::u16string& value);

// The maker's offer page as the web fixture serves it (its tags in a
// comment, its marker cookie set by its script; the download address
// "http://partner.example/get", opened in the browser), and the report
// page of the maker's web host with its marker cookie.
extern const char* const kOfferPage;
extern const char* const kReportPage;

// The page hits the web fixture received, as "left>entered:bits".
std::vector<std::string> PageHits(const EngineScenario& scenario);

}  // namespace zuvo::test::wizard
