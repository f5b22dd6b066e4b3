// Dialog loading and the modal wait under Wine: 40 dialogs of 60 controls each loaded through the
// dialog API with their windows (as start-up preloads them), beside the time Wine takes to create
// the same windows bare with CreateWindowEx; then the engine's CPU time while a page waits 10 s
// for its user, and the preparation pass of a page of 60 bound controls. Prints times; ./kel bench
// runs it through bench/dialogs_wine.sh.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/dialogs/dialog_api.h"
#include "engine/dialogs/form_stream.h"
#include "engine/dialogs/win32_current_directory.h"
#include "engine/dialogs/win32_dialog_windows.h"
#include "engine/platform/win32_file_system.h"
#include "engine/platform/win32_message_pump.h"
#include "engine/vars/variables.h"

namespace {

// Each of the 40 pages gets 60 controls, and both the loading loop and the bare baseline loop run
// over kDialogs × kControls windows.
constexpr int kDialogs = 40;
constexpr int kControls = 60;
// A control's class is picked by i % 6, so the classes repeat in this order every six controls.
// bareClasses below uses the same index, so each bare window stands at the same position as the
// engine's control for the same i.
const char* const kClasses[] = {"TLabel",      "TEdit",    "TButton",
                                "TRzCheckBox", "TListBox", "TComboBox"};

// Pairs the property name with an integer value tagged with the kind that SmallestIntegerKind
// picks for it.
kel::FormProperty Int(const char* name, std::int64_t value) {
    return {name, kel::MakeInteger(value, kel::SmallestIntegerKind(value))};
}

// Builds one page as a form stream: a 600×420 root named frmPage<page>, then 60 children. The
// serialized bytes come back as a std::string so that WriteFile can store them as the .dfm file.
std::string PageBytes(int page) {
    kel::FormStream stream;
    stream.header = kel::FormResourceHeader{"TPOOLTEMPLATE"};
    stream.root.className = "TPoolTemplate";
    stream.root.name = "frmPage" + std::to_string(page);
    stream.root.properties = {Int("ClientWidth", 600),
                              Int("ClientHeight", 420),
                              {"Caption", kel::MakeBytes(kel::ValueKind::kString, "Bench page")}};
    for (int i = 0; i < kControls; ++i) {
        kel::FormComponent control;
        control.className = kClasses[i % 6];
        control.name = "Control" + std::to_string(i);
        // The grid has four columns 145 px apart and rows 26 px apart. For example, i = 13 gives
        // Left 10 + 1·145 = 155 and Top 10 + 3·26 = 88. The caption embeds $V13$ and the hint V13,
        // and main sets V13 before the preparation pass.
        control.properties = {
            Int("Left", 10 + (i % 4) * 145),
            Int("Top", 10 + (i / 4) * 26),
            Int("Width", 135),
            Int("Height", 21),
            Int("TabOrder", i),
            {"Caption",
             kel::MakeBytes(kel::ValueKind::kString, "Item $V" + std::to_string(i) + "$")},
            {"Hint", kel::MakeBytes(kel::ValueKind::kString, "V" + std::to_string(i))}};
        stream.root.children.push_back(control);
    }
    // The writer's bytes are copied element by element into a string.
    const auto bytes = kel::WriteFormStream(stream);
    return {bytes.begin(), bytes.end()};
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Adds the process's kernel and user time. FILETIME counts 100 ns units, so dividing by 1e4 gives
// milliseconds; for example, 25,000,000 units is 2,500 ms.
double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [](FILETIME t) {
        // Joins the high and low halves into one 64-bit count before the division.
        return (ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4;
    };
    return value(kernel) + value(user);
}

// The page that PressNext ends. It is set before the timer is armed, because the callback
// dereferences it.
kel::TPoolTemplate* waiting = nullptr;

// This is a window-less thread timer, so it runs only when the thread dispatches messages, which
// here means inside DisplayDialog's modal loop. It sets the page's result code as a Next press
// would.
void CALLBACK PressNext(HWND, UINT, UINT_PTR id, DWORD) {
    // Without this KillTimer the timer would fire again every 10 s. The id passed in is the one
    // SetTimer returned, because a timer with no window gets a new id.
    KillTimer(nullptr, id);
    waiting->resultCode = kel::kResultNext;
}

}  // namespace

int main() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA's result ends in a backslash, so the folder name can be appended directly. If
    // the folder is already there, CreateDirectoryA fails and the run uses the existing folder.
    const std::string folder = std::string(temp) + "kel-dialog-bench\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    kel::Win32FileSystem files;
    for (int page = 0; page < kDialogs; ++page) {
        const std::string path = folder + "page" + std::to_string(page) + ".dfm";
        files.WriteFile(path, PageBytes(page));
        // An empty file named like the page with .kelf appended is written beside each page.
        files.WriteFile(path + ".kelf", "");
    }
    kel::Win32CurrentDirectory directory;
    kel::Win32MessagePump pump;
    kel::Win32DialogWindows windows;
    kel::DialogApi api(files, directory, pump, {}, {}, &windows);
    // The dialog folder is given to the API before any page is loaded from it.
    api.InitDialogs(folder);
    // Only the 40 LoadDialog calls fall inside this interval; writing the files happened before
    // it.
    const auto start = std::chrono::steady_clock::now();
    for (int page = 0; page < kDialogs; ++page) {
        // Each page is registered under its number as a string, and FindDialog and PrepareDialog
        // later use that same name.
        api.LoadDialog(std::to_string(page), folder + "page" + std::to_string(page) + ".dfm");
    }
    const double loaded = Milliseconds(std::chrono::steady_clock::now() - start);
    // The windows of all pages, as a wizard through every page makes them one by one.
    const auto windowStart = std::chrono::steady_clock::now();
    // The windows are timed apart from loading, so the two figures show parsing and window
    // creation separately.
    for (int page = 0; page < kDialogs; ++page) api.WindowOf(*api.FindDialog(std::to_string(page)));
    const double windowed = Milliseconds(std::chrono::steady_clock::now() - windowStart);

    // These are the plain Win32 classes matched to kClasses by index.
    const char* const bareClasses[] = {"STATIC", "EDIT", "BUTTON", "BUTTON", "LISTBOX", "COMBOBOX"};
    const auto bareStart = std::chrono::steady_clock::now();
    std::vector<HWND> bare;
    for (int page = 0; page < kDialogs; ++page) {
        // The form uses the same window class and size as the engine's pages. Its style has no
        // WS_VISIBLE, so it is never shown.
        HWND form = CreateWindowExA(WS_EX_APPWINDOW, kel::kDialogWindowClass, "Bench page",
                                    WS_POPUP | WS_CAPTION, 0, 0, 600, 420, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        for (int i = 0; i < kControls; ++i) {
            // Child handles are not kept, because destroying the form destroys its children with
            // it.
            CreateWindowExA(0, bareClasses[i % 6], "Item", WS_CHILD | WS_VISIBLE,
                            10 + (i % 4) * 145, 10 + (i / 4) * 26, 135, 21, form, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
        }
        bare.push_back(form);
    }
    const double bareMs = Milliseconds(std::chrono::steady_clock::now() - bareStart);
    // The bare windows are destroyed after the interval is taken, so their teardown is not
    // counted.
    for (HWND form : bare) DestroyWindow(form);
    std::printf(
        "load %d dialogs x %d controls: %.1f ms; their windows: %.1f ms "
        "(bare CreateWindowEx of the same: %.1f ms)\n",
        kDialogs, kControls, loaded, windowed, bareMs);

    // The preparation pass of a page of 60 bound controls, every control showing its variable.
    for (int i = 0; i < kControls; ++i)
        kel::SetVariable("V" + std::to_string(i), "value " + std::to_string(i), "bench");
    const auto prepareStart = std::chrono::steady_clock::now();
    // All 40 pages are prepared and the total is divided by kDialogs. For example, 80 ms in total
    // prints as 2.00 ms per page.
    for (int page = 0; page < kDialogs; ++page) api.PrepareDialog(std::to_string(page), false);
    std::printf("preparation pass of a page of %d bound controls: %.2f ms\n", kControls,
                Milliseconds(std::chrono::steady_clock::now() - prepareStart) / kDialogs);

    // A page waits 10 s for a user; then a timer presses Next for them.
    kel::TPoolTemplate* form = api.FindDialog("0");
    // CPU time is read across the wait, so the figure is the CPU the process spent while about
    // 10,000 ms of wall time passed.
    const double cpuBefore = ProcessCpuMs();
    kel::DialogRunState run;
    // waiting must be set before SetTimer, because the callback reads it.
    waiting = form;
    SetTimer(nullptr, 0, 10000, PressNext);
    const auto waitStart = std::chrono::steady_clock::now();
    api.DisplayDialog("0", true, true, false, run);
    // This is the wall time until DisplayDialog returned, which includes the 10 s before the timer
    // fired.
    const double waited = Milliseconds(std::chrono::steady_clock::now() - waitStart);
    std::printf("modal wait of %.0f ms: %.1f ms of CPU\n", waited, ProcessCpuMs() - cpuBefore);
    // The dialogs are freed before their source files are deleted.
    api.FreeDialogs();
    for (int page = 0; page < kDialogs; ++page) {
        const std::string path = folder + "page" + std::to_string(page) + ".dfm";
        DeleteFileA(path.c_str());
        DeleteFileA((path + ".kelf").c_str());
    }
    // RemoveDirectoryA removes only an empty folder, which is why every page file and .kelf file
    // is deleted first.
    RemoveDirectoryA(folder.c_str());
    return 0;
}
