#include "SheetSupport.h"

#include <unistd.h>

#include <filesystem>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace zuvo::test::wizard {

namespace {

struct SheetRunState {
    std::vector<SheetStep> steps;
    size_t next = 0;
    bool running = false;
    CZuvoWizard* sheet = nullptr;
    std::chrono::steady_clock::time_point deadline;
};

SheetRunState g_sheetRun;

void RunSheetStep(HWND, UINT, UINT_PTR, DWORD) {
    SheetRunState& run = g_sheetRun;
    if (!run.sheet || run.running || !run.sheet->m_hWnd) return;
    if (std::chrono::steady_clock::now() > run.deadline) {
        ADD_FAILURE() << "the sheet's steps did not end in time; done " << run.next << " of " << run.steps.size();
        // A box still open is closed so that the sheet can end.
        if (HWND box = ::FindWindowW(nullptr, u"Zuvo Setup")) ::SendMessageW(box, WM_COMMAND, IDNO, 0);
        if (HWND box = ::FindWindowW(nullptr, u"Zuvo installation")) ::SendMessageW(box, WM_COMMAND, IDOK, 0);
        run.sheet->EndDialog(-5);
        run.sheet = nullptr;
        return;
    }
    if (run.next >= run.steps.size()) return;
    run.running = true;
    const bool done = run.steps[run.next](*run.sheet);
    run.running = false;
    if (done) ++run.next;
}

}  // namespace

INT_PTR RunSheet(CZuvoWizard& sheet, std::vector<SheetStep> steps, std::chrono::seconds limit) {
    g_sheetRun.steps = std::move(steps);
    g_sheetRun.next = 0;
    g_sheetRun.running = false;
    g_sheetRun.sheet = &sheet;
    g_sheetRun.deadline = std::chrono::steady_clock::now() + limit;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, &RunSheetStep);
    const INT_PTR result = sheet.DoModal();
    KillTimer(nullptr, timer);
    g_sheetRun.sheet = nullptr;
    return result;
}

size_t StepsDone() { return g_sheetRun.next; }

int ActivePage(CZuvoWizard& sheet) { return CZuvoWizard::PageNumber(sheet.GetActivePage()); }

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
    std::filesystem::create_symlink(ProgramFolder() + "ZuvoAnimation.gif", work + "/ZuvoAnimation.gif", ec);
    return work;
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
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

std::vector<std::string> PageHits(const EngineScenario& scenario) {
    std::vector<std::string> out;
    auto field = [](const std::string& target, const std::string& name) {
        const size_t at = target.find(name + "=");
        if (at == std::string::npos) return std::string("?");
        const size_t start = at + name.size() + 1;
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
