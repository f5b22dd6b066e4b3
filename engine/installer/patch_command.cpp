// "Apply Patch" (see patch_command.h).
#include "engine/installer/patch_command.h"

#include "engine/base/path_text.h"
#include "engine/vars/predefined_variables.h"
#include "engine/vars/variables.h"

namespace kel {
namespace {

// Applies the ".msp" patch beside the database named by MSIFILE: it gathers the install scope,
// rollback and restart-manager flags and the data folder as source, registers that source for all
// users and the current user, calls the installer, and maps the result code to a word in parameter
// 1 and an error text in LASTERROR.
constexpr std::string_view kPatchExtensionText = ".msp";
constexpr std::string_view kDatabaseFileVariable = "MSIFILE";
constexpr std::string_view kLastErrorVariable = "LASTERROR";
constexpr std::string_view kRebootComputerVariable = "REBOOTCOMPUTER";
constexpr std::string_view kDisableRollbackVariable = "QORV_DISABLE_ROLLBACK";
constexpr std::string_view kDisableRestartManagerVariable = "QORV_DISABLE_VISTA_RESTART_MANAGER";
constexpr std::string_view kNoPatchText = "The patch package is missing: ";

std::string Quoted(const std::string& text, bool quote) {
    return quote ? "\"" + text + "\"" : text;
}

// The system's text without its trailing blanks, line breaks and periods.
std::string TrimmedResultText(std::string text, unsigned code) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' ||
                             static_cast<unsigned char>(text.back()) < 0x20)) {
        text.pop_back();
    }
    // An empty system text becomes "Windows Installer error 1603" for code 1603.
    return text.empty() ? "Windows Installer error " + std::to_string(code) : text;
}

void ApplyPatch(CommandContext& context, InstallerPatching& patching) {
    const std::string resultVariable = context.VariableName(1);
    FileSystem& files = context.Ports().files;

    PatchCommandLineInputs inputs;
    inputs.allUsers = GetVariable(predefined::kAllUsers);
    inputs.disableRollback = GetVariable(kDisableRollbackVariable) == "TRUE";
    inputs.disableRestartManager = GetVariable(kDisableRestartManagerVariable) == "TRUE";
    const std::string dataFolder = GetVariable(predefined::kDataDir);
    // The folder is created first so a short form can be asked for it.
    if (!files.FolderExists(dataFolder)) files.ForceFolders(dataFolder);
    const std::string shortForm = files.ShortPathName(dataFolder);
    inputs.source = shortForm.empty() ? dataFolder : shortForm;
    // Quotes when no short form came back (the long path is used) or the short form still has a
    // blank.
    inputs.sourceNeedsQuotes = shortForm.empty() || shortForm.find(' ') != std::string::npos;

    const std::string database = GetVariable(kDatabaseFileVariable);
    // "C:\Pkg\app.msi" gives "C:\Pkg\app.msp".
    const std::string patch =
        FolderOf(database) + BaseNameWithoutExtension(database) + std::string(kPatchExtensionText);
    if (!files.FileExists(patch)) {
        SetVariable(kLastErrorVariable, std::string(kNoPatchText) + patch, context.ActionReason());
        // The installer is never called in this case; REBOOTCOMPUTER stays as it was.
        context.SetResult(resultVariable, PatchResultWord(kInstallerUnavailable));
        return;
    }

    const std::string productCode = GetVariable(predefined::kProductCode);
    // The empty user name registers the source for all users, the second call for the current
    // user.
    patching.AddSource(productCode, "", inputs.source);
    patching.AddSource(productCode, patching.CurrentUserName(), inputs.source);
    const unsigned code = patching.ApplyPatch(patch, PatchCommandLine(inputs));

    const std::string_view word = PatchResultWord(code);
    // REBOOTCOMPUTER is only ever set to "TRUE" here, never cleared.
    if (word == "REBOOT") SetVariable(kRebootComputerVariable, "TRUE", context.ActionReason());
    const std::string error = word == "ERROR" || word == "CANCEL"
                                  ? TrimmedResultText(patching.ResultText(code), code)
                                  : "";
    // Success and reboot write an empty text, clearing an earlier error.
    SetVariable(kLastErrorVariable, error, context.ActionReason());
    context.SetResult(resultVariable, word);
}

}  // namespace

std::string PatchCommandLine(const PatchCommandLineInputs& inputs) {
    std::string line = "ADDLOCAL=ALL ";
    // Anything but exactly "TRUE" gives the per-user form ALLUSERS="".
    line += inputs.allUsers == "TRUE" ? "ALLUSERS=1 " : "ALLUSERS=\"\" ";
    if (inputs.disableRollback) line += "DISABLEROLLBACK=1 ";
    if (inputs.disableRestartManager) line += "MSIRESTARTMANAGERCONTROL=Disable ";
    const std::string source = Quoted(inputs.source, inputs.sourceNeedsQuotes);
    line += "SRCDIR=" + source + " ";
    line += "SRCDIREX=" + source + " ";
    // Every part ends with a blank, so the line has a trailing blank.
    return line;
}

std::string_view PatchResultWord(unsigned code) {
    switch (code) {
        case kInstallerSuccess:
            return "COMPLETE";
        case kInstallerRebootInitiated:
        // Both reboot codes give the same word.
        case kInstallerRebootRequired:
            return "REBOOT";
        case kInstallerUserExit:
            return "CANCEL";
        default:
            return "ERROR";
    }
}

void RegisterPatchCommand(CommandTable& table, InstallerPatching& patching) {
    table.Add(kApplyPatch, [&patching](CommandContext& context) { ApplyPatch(context, patching); });
}

}  // namespace kel
