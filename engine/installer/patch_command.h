// "Apply Patch": the patch package beside the installer database (same folder and name, ".msp")
// applied to the installed product. The patch's source is the data folder at the time of the
// statement (in its short form when it has one); it is added to the product's source list for
// all users and for the current user, then the installer applies the patch with the command line
// of patch mode:
//   "ADDLOCAL=ALL " + the common head (ALLUSERS, DISABLEROLLBACK, MSIRESTARTMANAGERCONTROL)
//   + "SRCDIR=" source + " " + "SRCDIREX=" source + " "
// with the source in double quotes when its short form is missing or still holds a blank.
// Parameter 1 receives "COMPLETE", "REBOOT" (and REBOOTCOMPUTER "TRUE"), "CANCEL" or "ERROR";
// LASTERROR receives the error text. The setup cache is not updated for a patch. The installer
// runs on the interpreter's thread until the installer worker of "Apply Changes" takes it over.
// Portable core over the installer-patching port.
#pragma once

#include <string>
#include <string_view>

#include "engine/platform/installer_patching.h"
#include "engine/script/command_table.h"

namespace kel {

inline constexpr const char* kApplyPatch = "Apply Patch";

struct PatchCommandLineInputs {
    std::string allUsers;                // the variable ALLUSERS ("TRUE" exactly: per machine)
    bool disableRollback = false;        // QORV_DISABLE_ROLLBACK is "TRUE"
    bool disableRestartManager = false;  // QORV_DISABLE_VISTA_RESTART_MANAGER is "TRUE"
    std::string source;
    bool sourceNeedsQuotes = false;
};

std::string PatchCommandLine(const PatchCommandLineInputs& inputs);

// The result word of an installer result code.
std::string_view PatchResultWord(unsigned code);

// `patching` must outlive the table.
void RegisterPatchCommand(CommandTable& table, InstallerPatching& patching);

}  // namespace kel
