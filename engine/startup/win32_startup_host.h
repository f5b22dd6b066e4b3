// The start-up host over Win32: process facts, the first registry marks, the preparation UI and
// the hand-over to the payload unpacking, dialog loading and the interpreter.
#pragma once

#include <memory>

#include "engine/dialogs/dialog_api.h"
#include "engine/dialogs/win32_current_directory.h"
#include "engine/dialogs/win32_dialog_windows.h"
#include "engine/run/trace_log.h"
#include "engine/startup/startup_host.h"
#include "engine/startup/win32_engine_ports.h"
#include "engine/startup/win32_image_list_pool.h"
#include "engine/startup/win32_preparation_ui.h"

namespace kel {

class Win32StartupHost final : public StartupHost {
  public:
    // `trace` is the trace log of the run, which the interpreter writes too.
    Win32StartupHost(Win32EnginePorts& ports, TraceLog& trace) : ports_(ports), trace_(trace) {}

    OsVersion Version() override;
    std::string ModulePath() override;
    std::string TempPath() override;
    std::string RawCommandLine() override;
    std::vector<std::string> Arguments() override;
    std::string UserLanguageName() override;
    void MarkAsHostApp(const std::string& exeFileName) override;
    void MarkCompatibilityAssistant(const std::string& exePath) override;
    void RestrictToFirstProcessor() override;
    bool ShowSplash(const std::string& bitmapPath, Rect& placed) override;
    Rect Screen() override;
    Rect PreparationFormSize() override { return PreparationUi::FormSize(); }
    void ShowPreparationForm(int left, int top, bool centred) override;
    void SetPreparationProgress(int minimum, int maximum, int position) override;
    void StepPreparationProgress() override { ui_.StepProgress(); }
    void ClosePreparationUi() override { ui_.Close(); }
    WindowHandle PreparationForm() override { return reinterpret_cast<WindowHandle>(ui_.Form()); }
    bool UnpackPayload(const std::string& archivePath, const std::string& supportDir) override;
    void InitDialogs(const std::string& supportDir) override;
    void LoadDialog(const std::string& key, const std::string& path) override;
    int RunScript(ScriptModel& script, const std::string& databasePath) override;

  private:
    void CreateMainWindow();

    Win32EnginePorts& ports_;
    TraceLog& trace_;
    std::unique_ptr<TImageListPool> mainWindow_;
    PreparationUi ui_;
    // The preloaded dialogs live from InitDialogs to the end of the run.
    Win32CurrentDirectory directory_;
    std::unique_ptr<Win32DialogWindows> dialogWindows_;
    std::unique_ptr<DialogApi> dialogs_;
};

}  // namespace kel
