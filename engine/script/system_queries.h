// The system query commands: "Get System Settings", "Get OS or SP Level", "Get Environment",
// "Get File Version", "Check File Version", "Does File/Folder Exist", "Check Disk Space",
// "Get Folder Location", "Read Registry", "Check Registry", "Get INI File Settings", "Read from
// Text File", "Check Process", "Check Service" and "Is MSI Setup Installed". They look and change
// nothing; each writes what it finds into its result variable (markers and defaults for what the
// system cannot answer). Codes that are not integers raise the run-time error. File work runs with
// redirection off and registry work in the registry view of the platform mode.
//
// The family needs the machine's ports beyond the interpreter's own: the host that builds the
// run's command table registers it with them. Portable core.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "engine/platform/machine_info.h"
#include "engine/script/system_settings.h"

namespace kel {

class CommandTable;

inline constexpr const char* kGetSystemSettings = "Get System Settings";
inline constexpr const char* kGetOsOrSpLevel = "Get OS or SP Level";
inline constexpr const char* kGetEnvironment = "Get Environment";
inline constexpr const char* kGetFileVersion = "Get File Version";
inline constexpr const char* kCheckFileVersion = "Check File Version";
inline constexpr const char* kDoesFileFolderExist = "Does File/Folder Exist";
inline constexpr const char* kCheckDiskSpace = "Check Disk Space";
inline constexpr const char* kGetFolderLocation = "Get Folder Location";
inline constexpr const char* kReadRegistry = "Read Registry";
inline constexpr const char* kCheckRegistry = "Check Registry";
inline constexpr const char* kGetIniFileSettings = "Get INI File Settings";
inline constexpr const char* kReadFromTextFile = "Read from Text File";
inline constexpr const char* kCheckProcess = "Check Process";
inline constexpr const char* kCheckService = "Check Service";
inline constexpr const char* kIsMsiSetupInstalled = "Is MSI Setup Installed";

inline constexpr std::string_view kReadAllPrefix = "#READALL\\";
inline constexpr const char* kServiceNotInstalled = "NOTINSTALLED";
inline constexpr const char* kProductStateReason = "MsiQueryProductState";

// "1.2.3.4"; "0.0.0.0" for nothing.
std::string FileVersionText(const std::optional<FileVersionFields>& version);
// The reference of "Check File Version": up to four dot-separated integers, missing fields 0; a
// field before a dot that is not an integer raises the run-time error.
FileVersionFields ReferenceVersion(std::string_view text);
// The state word of "Check Service" for a state number; NOTINSTALLED for nothing.
std::string ServiceStateWord(std::optional<unsigned> state);
// A text file's bytes as the engine's single-byte text: a UTF-16 file (little-endian, with its
// byte-order mark) becomes its ASCII characters, anything else in it "?".
std::string SingleByteText(std::string_view bytes);

// `ports` must outlive the table.
void RegisterSystemQueryCommands(CommandTable& table, const SystemQueryPorts& ports);
// The commands that function registers, for the listing of what this build handles.
std::vector<std::string> SystemQueryCommandNames();

}  // namespace kel
