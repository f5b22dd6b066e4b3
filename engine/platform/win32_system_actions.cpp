// Win32 adapter of the system actions. Every process and thread handle a start gives is owned by
// the StartedProcess it returns (or closed at once), so nothing leaks on any path. The logon and
// token starts are resolved from advapi32 by name: older systems lack them, and Wine exports
// CreateProcessWithLogonW as a stub that fails (reported as the failed-start code, -11).
#include "engine/platform/win32_system_actions.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "winsupport/unique_handle.h"
#include "winsupport/text_conversion.h"

namespace kel {
namespace {

// Opened under the hive RootKey picks; WriteRunOnce creates the key when it is absent, while
// DeleteRunOnce only opens it.
constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";
// Compared with the last subauthority of a token's label SID, as IntegrityLevel returns it. The
// shell must be at medium and this process at high before a de-elevated start takes the shell's
// token.
constexpr DWORD kMediumIntegrity = 0x2000;
constexpr DWORD kHighIntegrity = 0x3000;
// Code for a start whose process-creation call itself fails, shared by the logon, plain and token
// starts; the other codes below mark earlier steps.
constexpr std::int32_t kStartFailed = -11;

// Holds the process handle and, when one is given, the primary thread handle in UniqueKernelHandle
// members, so their lifetime is the object's.
class Win32Process final : public StartedProcess {
  public:
    explicit Win32Process(HANDLE process, HANDLE thread = nullptr)
        : process_(process), thread_(thread) {}
    // True only when the process ended within the time; a timeout, a bad handle or a failed wait
    // all give false.
    bool Wait(std::uint32_t milliseconds) override {
        return WaitForSingleObject(process_.Get(), milliseconds) == WAIT_OBJECT_0;
    }
    // Nothing only when the query fails. A process still running reports STILL_ACTIVE (259), so
    // call Wait first to tell it from a real exit. The DWORD is reinterpreted as signed, so
    // 0xC0000005 comes back negative.
    std::optional<std::int32_t> ExitCode() override {
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
        return static_cast<std::int32_t>(code);
    }

  private:
    UniqueKernelHandle process_;
    UniqueKernelHandle thread_;
};

// Moves both handles of a filled PROCESS_INFORMATION into a new Win32Process; the process and
// thread ids in it are dropped.
StartOutcome Started(const PROCESS_INFORMATION& info) {
    StartOutcome outcome;
    outcome.started = true;
    outcome.process = std::make_unique<Win32Process>(info.hProcess, info.hThread);
    return outcome;
}

// A not-started outcome: process stays empty and the code tells which step failed.
StartOutcome Failed(std::int32_t code) {
    StartOutcome outcome;
    outcome.failureCode = code;
    return outcome;
}

// Wipes a secret's copy when it goes out of scope.
class WipedWide {
  public:
    explicit WipedWide(std::wstring text) : text_(std::move(text)) {}
    // SecureZeroMemory is used because, unlike memset, it is not removed as a dead store.
    ~WipedWide() { SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t)); }
    // Copying is disabled, so this class never makes a second, unwiped copy of the text.
    WipedWide(const WipedWide&) = delete;
    WipedWide& operator=(const WipedWide&) = delete;
    const wchar_t* Get() const { return text_.c_str(); }

  private:
    std::wstring text_;
};

// Loads advapi32 only when it is not already in the process. Null when the library or the export
// is missing, which callers report as a failed start. A library loaded here is never freed, so the
// returned pointer stays valid.
FARPROC Advapi(const char* name) {
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (!advapi) advapi = LoadLibraryA("advapi32.dll");
    return advapi ? GetProcAddress(advapi, name) : nullptr;
}

// Null lets the child inherit this process's environment. CREATE_UNICODE_ENVIRONMENT is never set
// below, so even the wide calls read the block as ANSI.
void* EnvironmentOf(const ProcessStartRequest& request) {
    return request.environmentBlock ? const_cast<char*>(request.environmentBlock->data()) : nullptr;
}

// Any root other than kLocalMachine maps to the current user's hive.
HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The first call has no buffer and only reports the needed size; a size of zero gives nothing. The
// level is the label SID's last subauthority: for example, a medium label S-1-16-8192 yields 8192,
// which is 0x2000.
std::optional<DWORD> IntegrityLevel(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    // The string serves as a raw byte buffer holding the label and the SID it points into, so sid
    // is valid only while buffer lives.
    std::string buffer(size, '\0');
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
        return std::nullopt;
    }
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    // Keeps count - 1 from becoming an out-of-range index for a SID with no subauthorities.
    if (count == 0) return std::nullopt;
    return *GetSidSubAuthority(sid, count - 1);
}

// Empty when the token cannot be opened for query; the token handle is closed on return.
std::optional<DWORD> ProcessIntegrity(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
    UniqueKernelHandle token(raw);
    return IntegrityLevel(token.Get());
}

// AdjustTokenPrivileges succeeds even when it assigns nothing and then sets
// ERROR_NOT_ALL_ASSIGNED, so the last error is checked too. A false result then means the token
// lacks the privilege.
bool SetPrivilege(HANDLE token, const char* name, DWORD attributes) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
    privileges.Privileges[0].Attributes = attributes;
    return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

// Can only enable a privilege the process token already holds; false otherwise.
bool EnableOwnPrivilege(const char* name) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) {
        return false;
    }
    UniqueKernelHandle token(raw);
    return SetPrivilege(token.Get(), name, SE_PRIVILEGE_ENABLED);
}

// The desktop shell's process, when the engine runs elevated above it and may take its token.
DWORD ShellProcessToTakeTokenFrom() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    // Systems up to major version 5 have no integrity levels; 0 tells the caller to start
    // normally.
    if (version.dwMajorVersion <= 5) return 0;
    // The shell's window is found by its class, and its owning process is the candidate. Every
    // failed check below returns 0.
    HWND shell = FindWindowA("Progman", nullptr);
    if (!shell) return 0;
    DWORD shellId = 0;
    GetWindowThreadProcessId(shell, &shellId);
    UniqueKernelHandle shellProcess(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellId));
    // The optional is compared with the constant, so an unknown level counts as a mismatch. For
    // example, an engine running filtered at medium gives 0.
    if (!shellProcess || ProcessIntegrity(shellProcess.Get()) != kMediumIntegrity) return 0;
    if (ProcessIntegrity(GetCurrentProcess()) != kHighIntegrity) return 0;
    // Enabled before StartDeElevated opens the shell with PROCESS_ALL_ACCESS, and left enabled
    // afterwards.
    if (!EnableOwnPrivilege("SeDebugPrivilege")) return 0;
    return shellId;
}

}  // namespace

// Tries the "open" verb first; if that fails, a second call with no verb lets the shell use the
// file's default verb. The process handle may be null even on success, so the outcome can be
// started with no process.
StartOutcome Win32SystemActions::ShellStart(const ShellStartRequest& request) {
    // The shell may hand the start to COM objects; each call brackets its own apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = request.file.c_str();
    info.lpParameters = request.arguments.empty() ? nullptr : request.arguments.c_str();
    info.lpDirectory = request.directory.empty() ? nullptr : request.directory.c_str();
    info.nShow = request.hidden ? SW_HIDE : SW_SHOWNORMAL;
    BOOL started = ShellExecuteExA(&info);
    if (!started) {
        info.lpVerb = nullptr;
        // Reset so that the handle check below reflects only the second call.
        info.hProcess = nullptr;
        started = ShellExecuteExA(&info);
    }
    // Balanced only when this call's initialisation succeeded. S_FALSE counts as success and needs
    // the call; RPC_E_CHANGED_MODE, a different apartment model already set, does not.
    if (SUCCEEDED(com)) CoUninitialize();
    if (!started) return Failed(-1);
    StartOutcome outcome;
    outcome.started = true;
    if (info.hProcess) outcome.process = std::make_unique<Win32Process>(info.hProcess);
    return outcome;
}

// Starts the command under another account's credentials with its profile loaded. Gives -1 when
// the export cannot be resolved and kStartFailed when the call fails. The command line is a
// mutable wide copy because the wide creation call may write into its buffer.
StartOutcome Win32SystemActions::StartWithLogon(const ProcessStartRequest& request,
                                                const std::string& user, const std::string& domain,
                                                const std::string& password) {
    using Logon = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID,
                                LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    const auto logon =
        reinterpret_cast<Logon>(reinterpret_cast<void*>(Advapi("CreateProcessWithLogonW")));
    if (!logon) return Failed(-1);
    std::wstring commandLine = AnsiToWide(request.commandLine);
    const std::wstring wideUser = AnsiToWide(user);
    const std::wstring wideDomain = AnsiToWide(domain);
    // The wide password is wiped when the function returns, on the failure path as well.
    const WipedWide widePassword(AnsiToWide(password));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    // showCommand is an SW_ value, and STARTF_USESHOWWINDOW makes the new process's first
    // ShowWindow use it.
    startup.wShowWindow = static_cast<WORD>(request.showCommand);
    PROCESS_INFORMATION info{};
    // An empty domain is passed as null, which lets the user name carry its own domain, for
    // example user@domain.
    if (!logon(wideUser.c_str(), wideDomain.empty() ? nullptr : wideDomain.c_str(),
               widePassword.Get(), LOGON_WITH_PROFILE, nullptr, commandLine.data(),
               CREATE_NEW_CONSOLE, EnvironmentOf(request), nullptr, &startup, &info)) {
        return Failed(kStartFailed);
    }
    return Started(info);
}

// Starts the process with this process's own token. The command line is copied because
// CreateProcessA needs a writable buffer. No handles are inherited, and the child gets its own
// console.
StartOutcome Win32SystemActions::StartPlain(const ProcessStartRequest& request) {
    std::string commandLine = request.commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(request.showCommand);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        EnvironmentOf(request), nullptr, &startup, &info)) {
        return Failed(kStartFailed);
    }
    return Started(info);
}

// Falls back to StartPlain when no shell token can be taken. Otherwise each step has its own code:
// -7 for opening the shell, -8 for its token, -9 for duplicating it, 0 when
// CreateProcessWithTokenW is missing, and kStartFailed when that call fails.
StartOutcome Win32SystemActions::StartDeElevated(const ProcessStartRequest& request) {
    const DWORD shellId = ShellProcessToTakeTokenFrom();
    if (shellId == 0) return StartPlain(request);
    UniqueKernelHandle shell(OpenProcess(PROCESS_ALL_ACCESS, FALSE, shellId));
    if (!shell) return Failed(-7);
    HANDLE raw = nullptr;
    if (!OpenProcessToken(shell.Get(), TOKEN_QUERY | TOKEN_DUPLICATE, &raw)) return Failed(-8);
    UniqueKernelHandle shellToken(raw);
    // Cleared before reuse; the handle it held is now owned by shellToken.
    raw = nullptr;
    // Starting a process needs a primary token. The shell's own token is left untouched and is
    // closed at return.
    if (!DuplicateTokenEx(shellToken.Get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                          TokenPrimary, &raw)) {
        return Failed(-9);
    }
    UniqueKernelHandle token(raw);
    static constexpr const char* kRemoved[] = {"SeCreateGlobalPrivilege",
                                               "SeBackupPrivilege",
                                               "SeCreatePagefilePrivilege",
                                               "SeCreateSymbolicLinkPrivilege",
                                               "SeDebugPrivilege",
                                               "SeImpersonatePrivilege",
                                               "SeIncreaseBasePriorityPrivilege",
                                               "SeIncreaseQuotaPrivilege",
                                               "SeLoadDriverPrivilege",
                                               "SeManageVolumePrivilege",
                                               "SeProfileSingleProcessPrivilege",
                                               "SeRemoteShutdownPrivilege",
                                               "SeRestorePrivilege",
                                               "SeSecurityPrivilege",
                                               "SeSystemEnvironmentPrivilege",
                                               "SeSystemProfilePrivilege",
                                               "SeSystemtimePrivilege",
                                               "SeTakeOwnershipPrivilege"};
    // Removed privileges cannot be enabled again by the child. Results are ignored, so a privilege
    // the medium token never held just fails quietly.
    for (const char* name : kRemoved) SetPrivilege(token.Get(), name, SE_PRIVILEGE_REMOVED);

    using WithToken = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                    LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    const auto withToken =
        reinterpret_cast<WithToken>(reinterpret_cast<void*>(Advapi("CreateProcessWithTokenW")));
    if (!withToken) return Failed(0);
    std::wstring commandLine = AnsiToWide(request.commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(request.showCommand);
    PROCESS_INFORMATION info{};
    // Logon flags of 0 load no profile; the token's user is used as it stands.
    if (!withToken(token.Get(), 0, nullptr, commandLine.data(), CREATE_NEW_CONSOLE,
                   EnvironmentOf(request), nullptr, &startup, &info)) {
        return Failed(kStartFailed);
    }
    return Started(info);
}

// The first call gives the size including the null, the second the length without it: for
// C:\Games, size is 9 and length 8. If the folder grows in between, length >= size and the result
// is empty rather than cut.
std::string Win32SystemActions::CurrentFolder() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return "";
    std::string folder(size, '\0');
    const DWORD length = GetCurrentDirectoryA(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

bool Win32SystemActions::SetCurrentFolder(const std::string& folder) {
    return SetCurrentDirectoryA(folder.c_str()) != 0;
}

// Walks the desktop's children in Z order from the top. Windows created or destroyed during the
// walk may be missed. Class names and titles are cut to 511 characters. The buffer is cleared
// between the two reads, so a failed title read leaves the title empty rather than showing the
// class name.
std::vector<TopLevelWindow> Win32SystemActions::TopLevelWindows() {
    std::vector<TopLevelWindow> windows;
    const DWORD ownProcess = GetCurrentProcessId();
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window;
         window = GetWindow(window, GW_HWNDNEXT)) {
        TopLevelWindow entry;
        entry.handle = reinterpret_cast<WindowHandle>(window);
        char text[512] = {};
        GetClassNameA(window, text, sizeof text);
        entry.className = text;
        text[0] = '\0';
        GetWindowTextA(window, text, sizeof text);
        entry.title = text;
        entry.visible = IsWindowVisible(window) != 0;
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        entry.ownProcess = process == ownProcess;
        windows.push_back(std::move(entry));
    }
    return windows;
}

// Posted, so this returns at once without waiting for the window. WM_CANCELMODE is queued ahead of
// WM_CLOSE and ends capture and menu modes first.
void Win32SystemActions::PostCancelAndClose(WindowHandle window) {
    HWND handle = reinterpret_cast<HWND>(window);
    PostMessageA(handle, WM_CANCELMODE, 0, 0);
    PostMessageA(handle, WM_CLOSE, 0, 0);
}

// Creates the key when it is missing and overwrites any value of the same name. The size counts
// the terminating null, so "a.exe" is stored as 6 bytes.
bool Win32SystemActions::WriteRunOnce(RegistryRoot root, const std::string& name,
                                      const std::string& data) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(RootKey(root), kRunOnceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    UniqueRegistryKey key(raw);
    return RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

// Does nothing when the key or the value is absent; failures are not reported.
void Win32SystemActions::DeleteRunOnce(RegistryRoot root, const std::string& name) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(RootKey(root), kRunOnceKey, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
    UniqueRegistryKey key(raw);
    RegDeleteValueA(key.Get(), name.c_str());
}

// Both results are ignored. ExitWindowsEx only starts the restart and returns before it happens.
void Win32SystemActions::RequestRestart() {
    EnableOwnPrivilege("SeShutdownPrivilege");
    ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED);
}

}  // namespace kel
