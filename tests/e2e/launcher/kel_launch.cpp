// Test launcher for end-to-end runs under Wine: starts a program with its own temporary folder
// (Wine takes TEMP and TMP from its registry, not from the Unix environment), answers every
// message box the program shows while recording the box's caption and text, and returns the
// program's exit code.
//
//   kel_launch.exe [--press=BUTTON[@MS]]... [--watch=WATCHLOG] TEMPDIR BOXLOG COMMANDLINE...
//
// Everything after BOXLOG is the child's command line, passed on verbatim. BOXLOG receives one
// line per box: caption, a tab, the text (CR LF as "\n", a lone CR as "\r"). Each --press names
// the button (its caption without "&") that answers the next box, in the order the boxes come,
// pressed MS milliseconds after the box appeared (default 200); boxes beyond the list get their
// default button. WATCHLOG receives, with the milliseconds since the start, what a user would
// notice of the notification area: "tray shown", "tray hidden" (Wine's stand-alone tray window),
// "balloon shown", "balloon gone" (a balloon tooltip of the shell), and "box CAPTION" and
// "pressed BUTTON" for the boxes.
//
// With the environment variable KEL_WIZARD_STEPS naming a file, the launcher drives the wizard
// as a person would, one step a line, each within 15 seconds:
//   page CAPTION   wait until a wizard dialog (window class TPoolTemplate) with this caption is
//                  visible; it becomes the current page and its caption goes to BOXLOG.pages
//   click TEXT     press the current page's button with this text
//   answer yes|no  answer the next message box with Yes or No (recorded like the others)
//   sleep MS       wait (to look at or photograph a page)
//   type N TEXT    type TEXT into the current page's control N (the dialog's N-th component,
//                  counted from 0), replacing its text; "\n" in TEXT is the Enter key
//   tick N         click the check box or radio button N
//   pick N I...    click the items I... (from 0) of list box N, the first alone, the others
//                  with Ctrl held; or, for a combo box, choose item I
//   scroll N       scroll text control N to its end, as dragging its scroll bar down does
//   disabled TEXT  wait until the page's control with this text is disabled
//   shot PATH      save what the screen shows of the current page as a bitmap file
//   key N VK       press the key of virtual-key code VK (decimal) in control N
//   expect TEXT    wait until the current page has a control showing exactly TEXT ("\n" in TEXT
//                  is a line break)
//   menu K         in the popup menu the program shows, move down K items and press Enter
//   browser WORD...  in the folder browser the program shows: up, down, left or right move in
//                  its folder tree; ok or cancel end it
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Skips one argument of a raw command line (quotes group), returning the rest after blanks.
const wchar_t* SkipArgument(const wchar_t* p, std::wstring* value) {
    while (*p == L' ' || *p == L'\t') ++p;
    bool quoted = false;
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
        if (*p == L'"') {
            quoted = !quoted;
        } else if (value) {
            value->push_back(*p);
        }
        ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

struct Press {
    std::wstring button;
    DWORD delayMs = 200;
};

struct Options {
    std::vector<Press> presses;
    std::wstring watchLog;
};

struct BoxSearch {
    DWORD processId;
    std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBoxes(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // A folder browser is a dialog too, but no box: the wizard steps answer it.
    if (owner == search->processId && IsWindowVisible(window) &&
        std::wstring(className) == L"#32770" &&
        !FindWindowExW(window, nullptr, L"SysTreeView32", nullptr)) {
        search->boxes.push_back(window);
    }
    return TRUE;
}

std::wstring TextOf(HWND window) {
    wchar_t buffer[4096] = {};
    SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::wstring WithoutAmpersands(const std::wstring& text) {
    std::wstring plain;
    for (wchar_t c : text)
        if (c != L'&') plain += c;
    return plain;
}

struct ButtonSearch {
    std::wstring name;
    HWND found = nullptr;
};

BOOL CALLBACK FindButton(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ButtonSearch*>(data);
    if (WithoutAmpersands(TextOf(child)) == search->name) search->found = child;
    return TRUE;
}

// What a user notices of the notification area, polled from every process's windows.
struct AreaState {
    bool tray = false;
    bool balloon = false;
};

BOOL CALLBACK CollectAreaState(HWND window, LPARAM data) {
    auto* state = reinterpret_cast<AreaState*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    const std::wstring name = className;
    if (name == L"__winex11_standalone_tray") state->tray = true;
    if (name == L"tooltips_class32" && (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0)
        state->balloon = true;
    return TRUE;
}

class Watch {
  public:
    Watch(const std::wstring& path, DWORD start) : start_(start) {
        if (!path.empty()) log_ = _wfopen(path.c_str(), L"w, ccs=UTF-8");
    }
    ~Watch() {
        if (log_) fclose(log_);
    }
    void Poll() {
        if (!log_) return;
        AreaState now;
        EnumWindows(CollectAreaState, reinterpret_cast<LPARAM>(&now));
        if (now.tray != last_.tray) Event(now.tray ? L"tray shown" : L"tray hidden");
        if (now.balloon != last_.balloon) Event(now.balloon ? L"balloon shown" : L"balloon gone");
        last_ = now;
    }
    void Event(const std::wstring& what) {
        if (!log_) return;
        fwprintf(log_, L"%lu %ls\n", static_cast<unsigned long>(GetTickCount() - start_),
                 what.c_str());
        fflush(log_);
    }

  private:
    FILE* log_ = nullptr;
    DWORD start_;
    AreaState last_;
};

// Presses the named button, or the default one when no name is given or the name is not found.
void Answer(HWND box, const std::wstring& button, Watch& watch) {
    if (!button.empty()) {
        ButtonSearch search{button, nullptr};
        EnumChildWindows(box, FindButton, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            watch.Event(L"pressed " + button);
            // Post, never send: the box is modal in another process.
            PostMessageW(search.found, BM_CLICK, 0, 0);
            return;
        }
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
}

void Record(HWND box, FILE* log) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == 0xFFFF) text = TextOf(child);  // the message text
    }
    std::wstring line = TextOf(box) + L"\t";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            // CR LF is one line break ("\n"); a lone CR, as engine boxes use it, is "\r".
            if (i + 1 < text.size() && text[i + 1] == L'\n') continue;
            line += L"\\r";
            continue;
        }
        line += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
    }
    if (log) {
        fwprintf(log, L"%ls\n", line.c_str());
        fflush(log);
    }
}

// The page as the screen shows it, frame included, written as a 24-bit bitmap file.
void SaveScreenshot(HWND page, const std::wstring& path) {
    RECT frame{};
    GetWindowRect(page, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<unsigned char> pixels(stride * static_cast<DWORD>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info;
    header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        fwrite(&header, sizeof header, 1, file);
        fwrite(&info, sizeof info, 1, file);
        fwrite(pixels.data(), 1, pixels.size(), file);
        fclose(file);
    }
}

struct PageSearch {
    DWORD processId;
    std::wstring caption;
    HWND found = nullptr;
    std::wstring windowClass = L"TPoolTemplate";  // a popup menu: "#32768", any caption
};

BOOL CALLBACK FindPage(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<PageSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    const bool anyCaption = search->windowClass != L"TPoolTemplate";
    if (owner == search->processId && IsWindowVisible(window) &&
        std::wstring(className) == search->windowClass &&
        (anyCaption || TextOf(window) == search->caption)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Runs the wizard steps; false when one does not happen in time.
class WizardDriver {
  public:
    WizardDriver(const std::wstring& stepsPath, const std::wstring& pageLog, DWORD processId)
        : processId_(processId) {
        if (FILE* steps = _wfopen(stepsPath.c_str(), L"r, ccs=UTF-8")) {
            wchar_t line[1024];
            while (fgetws(line, 1024, steps)) {
                std::wstring step(line);
                while (!step.empty() && (step.back() == L'\n' || step.back() == L'\r'))
                    step.pop_back();
                if (!step.empty()) steps_.push_back(step);
            }
            fclose(steps);
        }
        pages_ = _wfopen(pageLog.c_str(), L"w, ccs=UTF-8");
    }
    ~WizardDriver() {
        if (pages_) fclose(pages_);
    }
    bool Active() const { return next_ < steps_.size(); }
    bool WantsBox() const { return Active() && steps_[next_].rfind(L"answer ", 0) == 0; }

    // One turn: performs the next step when it can happen now.
    void Turn(const std::vector<HWND>& newBoxes, FILE* boxLog) {
        if (!Active()) return;
        if (stepStarted_ == 0) stepStarted_ = GetTickCount();
        const std::wstring& step = steps_[next_];
        bool done = false;
        if (step.rfind(L"page ", 0) == 0) {
            PageSearch search{processId_, step.substr(5)};
            EnumWindows(FindPage, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                Sleep(300);  // let the page finish painting
                page_ = search.found;
                if (pages_) {
                    fwprintf(pages_, L"%ls\n", search.caption.c_str());
                    fflush(pages_);
                }
                done = true;
            }
        } else if (step.rfind(L"click ", 0) == 0 && page_) {
            const std::wstring text = step.substr(6);
            for (HWND child = GetWindow(page_, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (TextOf(child) == text && IsWindowEnabled(child)) {
                    PostMessageW(child, BM_CLICK, 0, 0);
                    done = true;
                    break;
                }
            }
        } else if (step.rfind(L"type ", 0) == 0 && page_) {
            wchar_t* rest = nullptr;
            HWND control = Control(wcstol(step.c_str() + 5, &rest, 10));
            if (control && *rest == L' ') {
                std::wstring text(rest + 1);
                SendMessageW(control, EM_SETSEL, 0, -1);
                for (std::size_t i = 0; i < text.size(); ++i) {
                    wchar_t c = text[i];
                    if (c == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
                        c = L'\r';
                        ++i;
                    }
                    PostMessageW(control, WM_CHAR, c, 1);
                }
                done = true;
            }
        } else if (step.rfind(L"tick ", 0) == 0 && page_) {
            if (HWND control = Control(_wtoi(step.c_str() + 5))) {
                PostMessageW(control, BM_CLICK, 0, 0);
                done = true;
            }
        } else if (step.rfind(L"pick ", 0) == 0 && page_) {
            wchar_t* rest = nullptr;
            HWND control = Control(wcstol(step.c_str() + 5, &rest, 10));
            if (control) {
                wchar_t className[32] = {};
                GetClassNameW(control, className, 32);
                bool first = true;
                for (long item = wcstol(rest, &rest, 10);; item = wcstol(rest, &rest, 10)) {
                    if (_wcsicmp(className, L"ComboBox") == 0) {
                        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
                        PostMessageW(page_, WM_COMMAND,
                                     MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(control));
                    } else {
                        const LRESULT height = SendMessageW(control, LB_GETITEMHEIGHT, 0, 0);
                        const LRESULT top = SendMessageW(control, LB_GETTOPINDEX, 0, 0);
                        const LPARAM at =
                            MAKELPARAM(4, static_cast<int>((item - top) * height + height / 2));
                        const WPARAM keys = first ? MK_LBUTTON : (MK_LBUTTON | MK_CONTROL);
                        PostMessageW(control, WM_LBUTTONDOWN, keys, at);
                        PostMessageW(control, WM_LBUTTONUP, keys & ~MK_LBUTTON, at);
                    }
                    first = false;
                    while (*rest == L' ') ++rest;
                    if (!*rest) break;
                }
                done = true;
            }
        } else if (step.rfind(L"scroll ", 0) == 0 && page_) {
            if (HWND control = Control(_wtoi(step.c_str() + 7))) {
                PostMessageW(control, WM_VSCROLL, SB_BOTTOM, 0);
                done = true;
            }
        } else if (step.rfind(L"disabled ", 0) == 0 && page_) {
            const std::wstring text = step.substr(9);
            for (HWND child = GetWindow(page_, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (TextOf(child) == text && !IsWindowEnabled(child)) done = true;
            }
        } else if (step.rfind(L"key ", 0) == 0 && page_) {
            wchar_t* rest = nullptr;
            if (HWND control = Control(wcstol(step.c_str() + 4, &rest, 10))) {
                const WPARAM key = static_cast<WPARAM>(wcstol(rest, nullptr, 10));
                PostMessageW(control, WM_KEYDOWN, key, 1);
                PostMessageW(control, WM_KEYUP, key, 0xC0000001);
                done = true;
            }
        } else if (step.rfind(L"expect ", 0) == 0 && page_) {
            std::wstring text = step.substr(7);
            for (std::size_t at; (at = text.find(L"\\n")) != std::wstring::npos;)
                text.replace(at, 2, L"\r\n");
            for (HWND child = GetWindow(page_, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (TextOf(child) == text) done = true;
            }
        } else if (step.rfind(L"menu ", 0) == 0) {
            PageSearch search{processId_, L"", nullptr, L"#32768"};
            EnumWindows(FindPage, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                Sleep(200);
                for (int down = _wtoi(step.c_str() + 5); down > 0; --down) {
                    PostMessageW(search.found, WM_KEYDOWN, VK_DOWN, 1);
                }
                PostMessageW(search.found, WM_KEYDOWN, VK_RETURN, 1);
                done = true;
            }
        } else if (step.rfind(L"browser ", 0) == 0) {
            PageSearch search{processId_, L"", nullptr, L"#32770"};
            EnumWindows(FindPage, reinterpret_cast<LPARAM>(&search));
            HWND tree = search.found
                            ? FindWindowExW(search.found, nullptr, L"SysTreeView32", nullptr)
                            : nullptr;
            if (tree) {
                Sleep(500);  // the browser selects its start folder once it is up
                std::wstring words = step.substr(8) + L" ";
                for (std::size_t at = 0, blank;
                     (blank = words.find(L' ', at)) != std::wstring::npos; at = blank + 1) {
                    const std::wstring word = words.substr(at, blank - at);
                    const WPARAM key = word == L"up"      ? VK_UP
                                       : word == L"down"  ? VK_DOWN
                                       : word == L"left"  ? VK_LEFT
                                       : word == L"right" ? VK_RIGHT
                                                          : 0;
                    if (key) {
                        SendMessageW(tree, WM_KEYDOWN, key, 1);
                    } else if (word == L"ok" || word == L"cancel") {
                        PostMessageW(search.found, WM_COMMAND, word == L"ok" ? IDOK : IDCANCEL, 0);
                    }
                }
                done = true;
            }
        } else if (step.rfind(L"shot ", 0) == 0 && page_) {
            SaveScreenshot(page_, step.substr(5));
            done = true;
        } else if (step.rfind(L"sleep ", 0) == 0) {
            done = GetTickCount() - stepStarted_ >= static_cast<DWORD>(_wtoi(step.c_str() + 6));
        } else if (step.rfind(L"answer ", 0) == 0 && !newBoxes.empty()) {
            Sleep(200);
            Record(newBoxes.front(), boxLog);
            // Post, never send: the box is modal in another process.
            PostMessageW(newBoxes.front(), WM_COMMAND,
                         static_cast<WPARAM>(step == L"answer yes" ? IDYES : IDNO), 0);
            done = true;
        }
        if (done) {
            ++next_;
            stepStarted_ = 0;
        } else if (GetTickCount() - stepStarted_ > 15000) {
            failed_ = step;
            next_ = steps_.size();
        }
    }
    const std::wstring& Failed() const { return failed_; }

  private:
    // The page's control of the dialog's component N (the host form numbers them from 1000).
    HWND Control(long component) const {
        return component < 0 ? nullptr : GetDlgItem(page_, 1000 + static_cast<int>(component));
    }

    DWORD processId_;
    std::vector<std::wstring> steps_;
    std::size_t next_ = 0;
    DWORD stepStarted_ = 0;
    HWND page_ = nullptr;
    FILE* pages_ = nullptr;
    std::wstring failed_;
};

// The options before TEMPDIR; returns the rest of the command line.
const wchar_t* ReadOptions(const wchar_t* rest, Options& options) {
    for (;;) {
        std::wstring argument;
        const wchar_t* next = SkipArgument(rest, &argument);
        if (argument.rfind(L"--press=", 0) == 0) {
            Press press;
            press.button = argument.substr(8);
            const std::size_t at = press.button.find(L'@');
            if (at != std::wstring::npos) {
                press.delayMs = static_cast<DWORD>(_wtoi(press.button.c_str() + at + 1));
                press.button.resize(at);
            }
            options.presses.push_back(press);
        } else if (argument.rfind(L"--watch=", 0) == 0) {
            options.watchLog = argument.substr(8);
        } else {
            return rest;
        }
        rest = next;
    }
}

}  // namespace

int wmain() {
    std::wstring tempDir, boxLog, self;
    Options options;
    const wchar_t* rest = ReadOptions(SkipArgument(GetCommandLineW(), &self), options);
    rest = SkipArgument(rest, &tempDir);
    rest = SkipArgument(rest, &boxLog);
    if (tempDir.empty() || !*rest) {
        fwprintf(stderr,
                 L"usage: kel_launch [--press=BUTTON[@MS]]... [--watch=WATCHLOG] TEMPDIR BOXLOG "
                 L"COMMANDLINE...\n");
        return 200;
    }
    SetEnvironmentVariableW(L"TEMP", tempDir.c_str());
    SetEnvironmentVariableW(L"TMP", tempDir.c_str());
    FILE* log = _wfopen(boxLog.c_str(), L"w, ccs=UTF-8");

    std::wstring commandLine = rest;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        fwprintf(stderr, L"kel_launch: cannot start %ls (error %lu)\n", rest, GetLastError());
        return 201;
    }
    // Bounded: a setup that neither ends nor shows a box within two minutes is a failure.
    const DWORD start = GetTickCount();
    const DWORD deadline = start + 120000;
    Watch watch(options.watchLog, start);
    std::vector<HWND> answered;
    std::size_t boxesSeen = 0;
    wchar_t stepsPath[MAX_PATH] = {};
    GetEnvironmentVariableW(L"KEL_WIZARD_STEPS", stepsPath, MAX_PATH);
    WizardDriver driver(stepsPath, boxLog + L".pages", process.dwProcessId);
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        watch.Poll();
        BoxSearch search{process.dwProcessId, {}};
        EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
        std::vector<HWND> fresh;
        for (HWND box : search.boxes) {
            bool seen = false;
            for (HWND old : answered) seen = seen || old == box;
            if (!seen || !IsWindow(box)) fresh.push_back(box);
        }
        if (driver.WantsBox()) {
            driver.Turn(fresh, log);
            if (!fresh.empty() && !driver.WantsBox()) answered.push_back(fresh.front());
            fresh.clear();
        }
        for (HWND box : fresh) {
            const Press press =
                boxesSeen < options.presses.size() ? options.presses[boxesSeen] : Press{};
            ++boxesSeen;
            watch.Event(L"box " + TextOf(box));
            // Let the box finish drawing its texts; a named press may wait longer, watching.
            for (DWORD waited = 0; waited < press.delayMs; waited += 100) {
                Sleep(100);
                watch.Poll();
            }
            Record(box, log);
            Answer(box, press.button, watch);
            answered.push_back(box);
        }
        if (!driver.WantsBox()) driver.Turn({}, log);
        if (!driver.Failed().empty()) {
            TerminateProcess(process.hProcess, 203);
            fwprintf(stderr, L"kel_launch: step not reached: %ls\n", driver.Failed().c_str());
            break;
        }
        if (GetTickCount() > deadline) {
            TerminateProcess(process.hProcess, 202);
            fwprintf(stderr, L"kel_launch: time-out, program ended\n");
            break;
        }
    }
    // What the end of the program takes away (its tray icon) shows a moment later.
    for (int i = 0; i < 5 && !options.watchLog.empty(); ++i) {
        Sleep(100);
        watch.Poll();
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (FILE* exitFile = _wfopen((boxLog + L".exit").c_str(), L"w")) {
        fprintf(exitFile, "%ld\n", static_cast<long>(exitCode));
        fclose(exitFile);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (log) fclose(log);
    return static_cast<int>(exitCode);
}
