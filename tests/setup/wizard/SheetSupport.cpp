/*
 * Drives a modal wizard sheet from inside its own message loop and prepares what surrounds it: a
 * work folder, a signed fake package, registry values and a frozen animation. RunSheet stores the
 * steps in one process-wide state and blocks in DoModal, while a timer calls RunSheetStep, which
 * asks the current step again and again until it returns true. Steps therefore test a condition
 * and return at once instead of waiting. The shared state allows one run at a time.
 * EnterWorkFolder comes before HoldAnimationOnItsFirstFrame, which replaces the animation link it
 * made.
 */
#include "SheetSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PictureCompare.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/WindowDump.h"
#include "zuvo/resources/SetupIds.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace zuvo::test::wizard {

namespace {

// The run in progress, kept global because the timer callback receives no pointer of the caller's.
// A null `sheet` means that no run is active.
struct SheetRunState {
    std::vector<SheetStep> steps;
    size_t next = 0;
    // Set while a step executes: a step may dispatch messages, and a timer tick among them would
    // otherwise enter the same step again.
    bool running = false;
    CZuvoWizard* sheet = nullptr;
    std::chrono::steady_clock::time_point deadline;
};

SheetRunState g_sheetRun;

// One tick runs at most one step. The deadline is tested before the step count, so a sheet that
// stays open after its last step is ended too. Ticks that arrive during a step return before that
// test, so a step has to come back by itself.
void RunSheetStep(HWND, UINT, UINT_PTR, DWORD) {
    SheetRunState& run = g_sheetRun;
    if (!run.sheet || run.running || !run.sheet->m_hWnd) return;
    if (std::chrono::steady_clock::now() > run.deadline) {
        ADD_FAILURE() << "the sheet's steps did not end in time; done " << run.next << " of " << run.steps.size();
        // A box still open is closed so that the sheet can end.
        if (HWND box = ::FindWindowW(nullptr, u"Zuvo Setup")) ::SendMessageW(box, WM_COMMAND, IDNO, 0);
        if (HWND box = ::FindWindowW(nullptr, u"Zuvo installation")) ::SendMessageW(box, WM_COMMAND, IDOK, 0);
        run.sheet->EndDialog(-5);
        // Later ticks now return at once, so the failure is reported a single time while DoModal
        // unwinds.
        run.sheet = nullptr;
        return;
    }
    if (run.next >= run.steps.size()) return;
    run.running = true;
    const bool done = run.steps[run.next](*run.sheet);
    run.running = false;
    // A false answer leaves `next` where it is and the step is asked again at the next tick, so a
    // step should act only after its checks have passed.
    if (done) ++run.next;
}

}  // namespace

// The maker's offer page as the web fixture serves it: the offer's tags
// (in a comment, so that only the wizard reads them), the page the user
// sees, and the marker cookie set by its script.
const char* const kOfferPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Partner Tool</title>
<!-- <ZuvoOfferProductName>Partner Tool</ZuvoOfferProductName>
<ZuvoOfferDownloadURL>http://partner.example/get</ZuvoOfferDownloadURL>
<ZuvoOfferAction>OpenBrowser</ZuvoOfferAction> -->
<script>document.cookie = "ZuvoMsg=zuvoPage";</script>
<style>
body { margin: 0; font-family: sans-serif; font-size: 13px; color: #333333; background: #ffffff; }
.band { background: #2f6fb7; color: #ffffff; padding: 10px 14px; font-size: 18px; font-weight: bold; }
p { margin: 10px 14px; }
.get { display: inline-block; margin: 0 14px; padding: 6px 16px; background: #3fb309; color: #ffffff; }
</style></head>
<body><div class="band">Partner Tool</div>
<p>Keeps your downloads in order and your disk tidy. Free for home use.</p>
<span class="get">Free download</span></body></html>
)";

// The report page of the maker's web host, with its marker cookie.
const char* const kReportPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Zuvo</title>
<script>document.cookie = "ZuvoMsg=zuvoPage";</script>
<style>
body { margin: 0; font-family: sans-serif; font-size: 13px; color: #333333; background: #ffffff; }
li { margin: 4px 0; }
</style></head>
<body><ul><li>Connect to free Wi-Fi hotspots around you</li>
<li>See every network in range and how strong it is</li>
<li>Meet the people on the same hotspot</li></ul></body></html>
)";

INT_PTR RunSheet(CZuvoWizard& sheet, std::vector<SheetStep> steps, std::chrono::seconds limit) {
    g_sheetRun.steps = std::move(steps);
    g_sheetRun.next = 0;
    g_sheetRun.running = false;
    g_sheetRun.sheet = &sheet;
    g_sheetRun.deadline = std::chrono::steady_clock::now() + limit;
    // Without a window the system picks the timer's id, which KillTimer needs below, and any
    // message loop on this thread dispatches the callback, a message box's included.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, &RunSheetStep);
    const INT_PTR result = sheet.DoModal();
    KillTimer(nullptr, timer);
    // The sheet belongs to the caller and may be destroyed after this. `next` is kept, since
    // StepsDone reads it after the run.
    g_sheetRun.sheet = nullptr;
    return result;
}

SheetStep Press(int page, int button) {
    return [page, button](CZuvoWizard& sheet) {
        if (ActivePage(sheet) != page) return false;
        // Any value but PSBTN_NEXT is checked against the Back button, so other buttons do not fit
        // here.
        const int id = button == PSBTN_NEXT ? ID_WIZNEXT : ID_WIZBACK;
        if (!ItemEnabled(sheet.m_hWnd, id) || !ItemVisible(sheet.m_hWnd, id)) return false;
        sheet.PressButton(button);
        return true;
    };
}

SheetStep TickAccept() {
    return [](CZuvoWizard& sheet) {
        if (ActivePage(sheet) != 1) return false;
        // Setting the check state does not notify the page, so the click notification is sent by
        // hand after it; the page then reads the box as already ticked.
        HWND page = sheet.WelcomePage().m_hWnd;
        ::CheckDlgButton(page, IDC_1006, BST_CHECKED);
        ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_1006, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(page, IDC_1006)));
        return true;
    };
}

size_t StepsDone() { return g_sheetRun.next; }

int ActivePage(CZuvoWizard& sheet) { return CZuvoWizard::PageNumber(sheet.GetActivePage()); }

// Text beyond 1023 characters is cut; a missing item gives an empty string.
std::u16string SheetItemText(HWND window, int id) {
    WCHAR text[1024] = {};
    ::GetDlgItemTextW(window, id, text, 1024);
    return text;
}

bool ItemVisible(HWND window, int id) {
    HWND item = ::GetDlgItem(window, id);
    return item && ::IsWindowVisible(item);
}

bool ItemEnabled(HWND window, int id) {
    HWND item = ::GetDlgItem(window, id);
    return item && ::IsWindowEnabled(item);
}

// The text is read before the answer is sent, because the answer closes the box. A null `text`
// skips the reading.
bool AnswerBox(const char16_t* caption, int button, std::u16string* text) {
    HWND box = ::FindWindowW(nullptr, caption);
    if (!box || !::IsWindowVisible(box)) return false;
    if (text) {
        // The box's text is its one static control of text.
        text->clear();
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            WCHAR cls[32] = {}, value[512] = {};
            ::GetClassNameW(child, cls, 32);
            ::GetWindowTextW(child, value, 512);
            // Keeps the longest static text, so an empty or shorter static, such as one holding an
            // icon, does not win.
            if (std::u16string(cls) == u"Static" && value[0] &&
                text->size() < std::char_traits<char16_t>::length(value))
                *text = value;
        }
    }
    ::SendMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
    return true;
}

std::string ProgramFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string() + "/";
}

std::string EnterWorkFolder(const std::string& root) {
    const std::string work = root + "/work";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    std::error_code ec;
    // The error is dropped on purpose: a second call for the same root finds the file already
    // there and leaves it, a frozen copy included.
    std::filesystem::create_symlink(ProgramFolder() + "ZuvoAnimation.gif", work + "/ZuvoAnimation.gif", ec);
    return work;
}

void UseFakePackage(const std::string& mode) {
    const std::string folder = ProgramFolder();
    // copy_file fails when its target exists, so leftovers of an earlier run go first.
    for (const char* name : {"Setup", "Setup.sig"}) std::filesystem::remove(folder + name);
    std::filesystem::copy_file(ZUVO_FAKE_PACKAGE, folder + "Setup");
    std::filesystem::copy_file(std::string(ZUVO_FAKE_PACKAGE) + ".sig", folder + "Setup.sig");
    // The macro ZUVO_FAKE_PACKAGE is the package's path, while the environment variable of the
    // same name carries its mode.
    setenv("ZUVO_FAKE_PACKAGE", mode.c_str(), 1);
    setenv("ZUVO_FAKE_PACKAGE_UTILS", ZUVO_BUILD_BIN "/libUtils.so", 1);
}

// Walks the GIF block by block up to the first graphic control extension, patches its delay and
// writes the result to the work folder. Returns false for another format, an unknown block, a file
// without such an extension or a failed write.
bool HoldAnimationOnItsFirstFrame(const std::string& workFolder) {
    std::ifstream in(ProgramFolder() + "ZuvoAnimation.gif", std::ios::binary);
    std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reads past the end give 0, so a truncated file ends the walk instead of overrunning the
    // buffer.
    auto at = [&](size_t i) { return i < gif.size() ? static_cast<unsigned char>(gif[i]) : 0u; };
    // Header and screen descriptor, then the global colour table if any.
    if (gif.compare(0, 6, "GIF89a") != 0) return false;
    // 6 bytes of signature and 7 of screen descriptor; byte 10 holds the colour table's flag and
    // size.
    size_t i = 13;
    // The low three bits n mean 2^(n+1) colours of 3 bytes: n = 7 gives 3 << 8 = 768 bytes to
    // skip.
    if (at(10) & 0x80) i += 3u << ((at(10) & 7) + 1);
    // Data sub-blocks: a length byte each, ended by a zero.
    auto skipBlocks = [&](size_t j) {
        while (j < gif.size() && at(j) != 0) j += at(j) + 1u;
        return j + 1;
    };
    bool patched = false;
    while (i < gif.size() && at(i) != 0x3B && !patched) {
        if (at(i) == 0x21) {
            if (at(i + 1) == 0xF9 && at(i + 2) == 4) {
                // The first graphic control: its delay, in hundredths of a
                // second, the longest there is (about eleven minutes).
                gif[i + 4] = gif[i + 5] = static_cast<char>(0xFF);
                patched = true;
            }
            i = skipBlocks(i + 2);
        } else if (at(i) == 0x2C) {
            // An image descriptor takes 10 bytes, its flags last. An optional local colour table
            // follows, then one code size byte, which the + 1 below skips before the data blocks.
            size_t j = i + 10;
            if (at(i + 9) & 0x80) j += 3u << ((at(i + 9) & 7) + 1);
            i = skipBlocks(j + 1);
        } else {
            return false;
        }
    }
    const std::string target = workFolder + "/ZuvoAnimation.gif";
    // The target is normally a link to the shipped animation; writing without removing it would
    // overwrite the shipped file through the link.
    std::filesystem::remove(target);
    std::ofstream out(target, std::ios::binary);
    out << gif;
    return patched && out.good();
}

bool StillInstallingPage(CZuvoWizard& sheet, const std::string& lastFile) {
    if (ActivePage(sheet) != 5 || !sheet.InstallingPage().Installing()) return false;
    HWND page = sheet.InstallingPage().m_hWnd;
    if (zuvo::text::ToUtf8(SheetItemText(page, IDC_1023)) != "Extracting " + lastFile) return false;
    // Once held, held (asked again while the picture is taken).
    static const CZuvoWizard* held = nullptr;
    // Stopping the animation below makes IsPlaying false, so without this shortcut the next call
    // for the same sheet would fail.
    if (held == &sheet) return true;
    CPictureEx& animation = sheet.InstallingPage().Animation();
    if (!animation.IsPlaying()) return false;
    // Drawn once its control shows more than one colour (probed in the
    // work folder, the current one).
    const std::string png = std::filesystem::current_path().string() + "/animation-probe.png";
    zuvo::test::TestPicture shown;
    const bool dumped = DumpWindowToPng(::GetDlgItem(page, IDC_1030), zuvo::text::FromUtf8(png).c_str()) &&
                        zuvo::test::ReadTestPicture(png, shown);
    std::filesystem::remove(png);
    if (!dumped || shown.pixels.empty()) return false;
    bool drawn = false;
    // A control not yet painted has one uniform colour, so a single pixel unlike the first proves
    // that a frame was drawn.
    for (uint32_t pixel : shown.pixels) drawn = drawn || pixel != shown.pixels.front();
    if (!drawn) return false;
    animation.Stop();
    ::SendMessageW(::GetDlgItem(page, IDC_1022), PBM_SETMARQUEE, FALSE, 0);
    held = &sheet;
    return true;
}

bool MakeMachineKey(const char16_t* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool SetUserString(const char16_t* path, const char16_t* name, const std::u16string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "ab" gives (2 + 1) * 2 = 6.
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Turns each statistics request into a short string, in the order received: Page=1, newpage=2 and
// three zero bits give "1>2:000". Other requests are skipped.
std::vector<std::string> PageHits(const EngineScenario& scenario) {
    std::vector<std::string> out;
    // The search is case-sensitive, so "Page=" does not match inside "newpage=". A missing field
    // gives "?".
    auto field = [](const std::string& target, const std::string& name) {
        const size_t at = target.find(name + "=");
        if (at == std::string::npos) return std::string("?");
        const size_t start = at + name.size() + 1;
        // For the last field find returns npos, and the huge count makes substr run to the end.
        return target.substr(start, target.find('&', start) - start);
    };
    for (const auto& r : scenario.WebRequests()) {
        if (r.target.find("/static/statistics.php?") == std::string::npos) continue;
        out.push_back(field(r.target, "Page") + ">" + field(r.target, "newpage") + ":" + field(r.target, "chbxa") +
                      field(r.target, "chbxb") + field(r.target, "chbxc"));
    }
    return out;
}

}  // namespace zuvo::test::wizard
