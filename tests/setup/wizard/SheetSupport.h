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

// Machine-hive key and value helpers.
bool MakeMachineKey(const char16_t* path);
bool SetUserString(const char16_t* key, const char16_t* name, const std::u16string& value);

// The page hits the web fixture received, as "left>entered:bits".
std::vector<std::string> PageHits(const EngineScenario& scenario);

}  // namespace zuvo::test::wizard
