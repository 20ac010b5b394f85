// Speed goals of resources and dialogs, each against its baseline in the
// same run:
// - a dialog of 40 controls made from a template and destroyed, against the
//   same 40 controls and their dialog made with CreateWindowExW and
//   destroyed (goal: within 2x);
// - LoadStringW of 10,000 ids from a bundle, against a look-up in an
//   std::unordered_map of the same texts copied into the same buffer (goal:
//   within 3x).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ResourceBundle.h"
#include "platform/ui/Resources.h"
#include "platform/ui/User.h"

namespace {

// Sizes the template's item count and both creation loops, so the two dialog benchmarks stay
// comparable.
constexpr int kControls = 40;
// Must stay a multiple of 16: Bundle() makes kStrings / 16 blocks (10000 / 16 = 625), and a
// remainder would leave the last ids without a text.
constexpr UINT kStrings = 10000;

// The class is registered once, on the first call. Template() calls this while it is built, so the
// class exists before a dialog is created from the template.
const char16_t* ControlClass() {
    static const char16_t* name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"ZuvoBenchControl";
        RegisterClassExW(&wc);
        return u"ZuvoBenchControl";
    }();
    return name;
}

// Low byte first, as the template format needs: 400 becomes 0x90, 0x01. Bits above the low 16 are
// dropped.
void Put16(std::vector<BYTE>& b, unsigned v) {
    b.push_back(static_cast<BYTE>(v & 0xff));
    b.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& b, DWORD v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
// Writes the UTF-16 units and a closing zero; an empty text is the zero alone.
void PutText(std::vector<BYTE>& b, const std::u16string& t) {
    for (char16_t c : t) Put16(b, c);
    Put16(b, 0);
}

// A template of kControls controls of the benchmark's class, with a font.
const std::vector<BYTE>& Template() {
    static const std::vector<BYTE> t = [] {
        std::vector<BYTE> b;
        // Version 1 followed by 0xffff marks the extended template (DLGTEMPLATEEX), which sets the
        // order and width of every field below.
        Put16(b, 1);
        Put16(b, 0xffff);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, WS_POPUP | WS_CAPTION | DS_SETFONT);
        Put16(b, kControls);
        for (int v : {0, 0, 300, 200}) Put16(b, static_cast<unsigned>(v));
        // Two zero words: no menu, and the standard dialog class.
        Put16(b, 0);
        Put16(b, 0);
        PutText(b, u"Bench");
        // The font fields, from the point size to the face name, may be present only because the
        // style has DS_SETFONT; without it they would be read as the first control.
        Put16(b, 8);
        Put16(b, 400);
        b.push_back(0);
        b.push_back(1);
        PutText(b, u"MS Shell Dlg");
        // Each control must start on a 4-byte boundary, and the texts before it vary in length, so
        // zeros are added first.
        for (int i = 0; i < kControls; ++i) {
            while (b.size() % 4) b.push_back(0);
            Put32(b, 0);
            Put32(b, 0);
            Put32(b, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
            // Four columns in dialog units: control 5 is in column 1, row 1, at x = 70, y = 18.
            for (int v : {(i % 4) * 70, (i / 4) * 18, 60, 14}) Put16(b, static_cast<unsigned>(v));
            Put32(b, static_cast<DWORD>(100 + i));
            PutText(b, ControlClass());
            PutText(b, u"Control");
            // No creation data follows the control.
            Put16(b, 0);
        }
        return b;
    }();
    return t;
}

void BM_DialogFromTemplate(benchmark::State& state) {
    const auto* t = reinterpret_cast<LPCDLGTEMPLATEW>(Template().data());
    for (auto _ : state) {
        // The dialog is modeless, so the call returns at once and DestroyWindow ends it along with
        // its controls.
        HWND dlg = CreateDialogIndirectParamW(nullptr, t, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(dlg);
        DestroyWindow(dlg);
    }
    state.SetItemsProcessed(state.iterations());
}

// The baseline: the same windows made one by one, with their font.
void BM_DialogByCreateWindow(benchmark::State& state) {
    // Made before the timed loop, so its cost is not counted. Height -11 is 8 points at 96 dpi (8
    // * 96 / 72 = 10.67, rounded).
    HFONT font = CreateFontW(-11, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"MS Shell Dlg");
    for (auto _ : state) {
        HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, ControlClass(), u"Bench", WS_POPUP | WS_CAPTION, 0, 0, 525, 325,
                                   nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < kControls; ++i) {
            HWND c = CreateWindowExW(WS_EX_NOPARENTNOTIFY, ControlClass(), u"Control",
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP, (i % 4) * 122, (i / 4) * 31, 105, 24, dlg,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(100 + i)), nullptr, nullptr);
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        benchmark::DoNotOptimize(dlg);
        DestroyWindow(dlg);
    }
    state.SetItemsProcessed(state.iterations());
}

// Both string benchmarks take their texts from here, so they handle equal lengths. Id 42 gives
// "Text number 42".
std::u16string TextOf(UINT id) {
    std::u16string t = u"Text number ";
    for (char c : std::to_string(id)) t.push_back(static_cast<char16_t>(c));
    return t;
}

HMODULE Bundle() {
    static BenchFolder* folder = new BenchFolder;  // kept until the process ends
    static HMODULE module = [] {
        std::vector<zuvo::res::NewResource> all;
        // String resources come in blocks of 16, numbered from 1: id 42 is slot 10 of block index
        // 2, stored under resource id 3.
        for (UINT block = 0; block < kStrings / 16; ++block) {
            std::u16string texts[16];
            for (UINT k = 0; k < 16; ++k) texts[k] = TextOf(block * 16 + k);
            all.push_back(zuvo::res::NewResource{zuvo::res::ResKey{6, {}},
                                                 zuvo::res::ResKey{static_cast<uint16_t>(block + 1), {}},
                                                 zuvo::res::MakeStringBlock(texts)});
        }
        std::string bytes = zuvo::res::WriteBundle(all);
        std::string path = (folder->path() / "strings.dll").string();
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before LoadLibraryW opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }();
    return module;
}

void BM_LoadStringW(benchmark::State& state) {
    // Fetched before the loop, which keeps building and loading the bundle out of the timing.
    HMODULE module = Bundle();
    WCHAR buffer[64];
    for (auto _ : state) {
        for (UINT id = 0; id < kStrings; ++id) benchmark::DoNotOptimize(LoadStringW(module, id, buffer, 64));
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<UINT, std::u16string> texts;
    for (UINT id = 0; id < kStrings; ++id) texts[id] = TextOf(id);
    WCHAR buffer[64];
    for (auto _ : state) {
        for (UINT id = 0; id < kStrings; ++id) {
            auto it = texts.find(id);
            // At most 63 units are copied, leaving room for the zero in the 64-unit buffer. The
            // find always succeeds, since every id below kStrings was inserted above.
            size_t n = std::min<size_t>(it->second.size(), 63);
            std::char_traits<char16_t>::copy(buffer, it->second.data(), n);
            buffer[n] = 0;
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}

BENCHMARK(BM_DialogFromTemplate)->Repetitions(5);
BENCHMARK(BM_DialogByCreateWindow)->Repetitions(5);
BENCHMARK(BM_LoadStringW)->Repetitions(5);
BENCHMARK(BM_UnorderedMapLookup)->Repetitions(5);

}  // namespace

ZUVO_BENCH_MAIN();
