// The system actions against the real API under Wine, with a helper program: shell starts with a
// quoted path that holds spaces and their exit codes, a missing program, plain starts with an
// environment block, the logon start that Wine lacks, the de-elevated start's fall-back, closing
// another process's window, and the RunOnce values.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/base/ansi_text.h"
#include "winsupport/unique_handle.h"
#include "engine/platform/win32_system_actions.h"
#include "engine/script/system_actions_commands.h"

namespace kel {
namespace {

std::string HelperPath() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    return folder + "kel_test_helper.exe";
}

// The helper copied into a folder whose name holds a space.
std::string SpacedHelper() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "Kel Helper Dir\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string copy = folder + "kel helper.exe";
    CopyFileA(HelperPath().c_str(), copy.c_str(), FALSE);
    return copy;
}

std::int32_t Finish(StartOutcome& outcome) {
    EXPECT_TRUE(outcome.started);
    if (!outcome.process) return -1000;
    EXPECT_TRUE(outcome.process->Wait(20000));
    return outcome.process->ExitCode().value_or(-1000);
}

TEST(SystemActions, ShellStartsAQuotedPathWithSpacesAndGivesItsExitCode) {
    Win32SystemActions actions;
    const std::string helper = SpacedHelper();
    ShellStartRequest request;
    request.file = "\"" + helper + "\"";
    request.arguments = "exit 42";
    request.directory = helper.substr(0, helper.find_last_of('\\') + 1);
    request.hidden = true;
    StartOutcome outcome = actions.ShellStart(request);
    EXPECT_EQ(Finish(outcome), 42);

    request.file = "C:\\no\\such\\program.exe";
    StartOutcome missing = actions.ShellStart(request);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.failureCode, -1);
}

TEST(SystemActions, PlainStartsWithAnEnvironmentBlock) {
    Win32SystemActions actions;
    ProcessStartRequest request;
    request.commandLine = "\"" + HelperPath() + "\" env KEL_ONLY_HERE yes";
    request.showCommand = ShowCommandOfMode(1);
    request.environmentBlock = EnvironmentBlockOf("KEL_ONLY_HERE=yes\r\nSystemRoot=C:\\windows");
    StartOutcome outcome = actions.StartPlain(request);
    EXPECT_EQ(Finish(outcome), 0);

    request.environmentBlock.reset();  // inherits the test's environment, which lacks it
    StartOutcome inherited = actions.StartPlain(request);
    EXPECT_EQ(Finish(inherited), 1);

    request.commandLine = "\"C:\\no\\such\\program.exe\"";
    StartOutcome missing = actions.StartPlain(request);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.failureCode, -11);
}

// Wine exports CreateProcessWithLogonW as a stub that fails without an error code; Windows fails
// for this unknown account too. Either way the result is the failed-start code.
TEST(SystemActions, LogonStartOfAnUnknownAccountFails) {
    Win32SystemActions actions;
    ProcessStartRequest request;
    request.commandLine = "\"" + HelperPath() + "\" exit 5";
    StartOutcome outcome = actions.StartWithLogon(request, "kel-nobody", "", "wrong");
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.failureCode, -11);
}

// Under Wine the engine and the desktop shell share one integrity level: the start is plain.
TEST(SystemActions, DeElevatedStartFallsBackToAPlainStart) {
    Win32SystemActions actions;
    ProcessStartRequest request;
    request.commandLine = "\"" + HelperPath() + "\" exit 6";
    StartOutcome outcome = actions.StartDeElevated(request);
    EXPECT_EQ(Finish(outcome), 6);
}

TEST(SystemActions, ClosesAnotherProcesssVisibleWindow) {
    Win32SystemActions actions;
    ProcessStartRequest request;
    request.commandLine = "\"" + HelperPath() + "\" window \"Kel Close Me\"";
    StartOutcome outcome = actions.StartPlain(request);
    ASSERT_TRUE(outcome.process);
    TopLevelWindow found;
    for (int i = 0; i < 200 && !found.handle; ++i) {
        for (const TopLevelWindow& window : actions.TopLevelWindows()) {
            if (window.title == "Kel Close Me") found = window;
        }
        if (!found.handle) Sleep(50);
    }
    ASSERT_NE(found.handle, 0u);
    EXPECT_EQ(found.className, "KelHelperWindow");
    EXPECT_TRUE(found.visible);
    EXPECT_FALSE(found.ownProcess);
    actions.PostCancelAndClose(found.handle);
    EXPECT_TRUE(outcome.process->Wait(20000));
    EXPECT_EQ(outcome.process->ExitCode(), std::optional<std::int32_t>(0));
}

TEST(SystemActions, RunOnceValuesAndTheCurrentFolder) {
    Win32SystemActions actions;
    const std::string name = "KelTest" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(
        actions.WriteRunOnce(RegistryRoot::kCurrentUser, name, "\"C:\\a b\\setup.exe\" /s"));
    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_QUERY_VALUE, &raw),
              ERROR_SUCCESS);
    UniqueRegistryKey key(raw);
    char data[256] = {};
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr,
                               reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(data, "\"C:\\a b\\setup.exe\" /s");
    actions.DeleteRunOnce(RegistryRoot::kCurrentUser, name);
    EXPECT_EQ(RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);

    const std::string before = actions.CurrentFolder();
    EXPECT_TRUE(actions.SetCurrentFolder("C:\\windows"));
    EXPECT_TRUE(EqualsIgnoreCase(actions.CurrentFolder(), "C:\\windows"));
    EXPECT_TRUE(actions.SetCurrentFolder(before));
}

}  // namespace
}  // namespace kel
