// The installation-definition commands. A definition statement writes no database rows: it
// records that it ran ("A" + header = "TRUE", its line of the executed-statement list) and its
// run-time values as parameter properties "P" + header + "_" + n, every value path-normalised
// (expanded, doubled backslashes collapsed, a leading "\\" kept). The shortcut commands also keep
// their localized texts and pin requests, "Advertised File Type" its ProgId replacement, and
// "Web Media Block" sets where on-demand media comes from.
//
// The four commands that carry payload fetch their web media block before their parameters when
// the setup uses web media; the fetch is reached through OnDemandMedia, whose failures show an
// error box and then either end the run (ABORTONERROR) or stop later fetches (ABORTEDONERROR).
// Portable core.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/installer/installer_lists.h"
#include "engine/script/command_table.h"

namespace kel {

namespace definition_command {
inline constexpr const char* kInstallFiles = "Install Files";
inline constexpr const char* kInstallAssembly = "Install Assembly";
inline constexpr const char* kInstallOdbcDriver = "Install ODBC Driver";
inline constexpr const char* kCreateOdbcDsn = "Create ODBC DSN";
inline constexpr const char* kInstallService = "Install Service";
inline constexpr const char* kControlService = "Control Service";
inline constexpr const char* kWriteRegistry = "Write Registry";
inline constexpr const char* kCreateFileType = "Create File Type";
inline constexpr const char* kAdvertisedFileType = "Advertised File Type";
inline constexpr const char* kCreateFolder = "Create Folder";
inline constexpr const char* kCreateShortcut = "Create Shortcut";
inline constexpr const char* kAdvertisedShortcut = "Advertised Shortcut";
inline constexpr const char* kCopyMoveLocalFiles = "Copy/Move Local Files";
inline constexpr const char* kDeleteFiles = "Delete Files";
inline constexpr const char* kEditIniFile = "Edit INI File";
inline constexpr const char* kSetEnvironment = "Set Environment";
inline constexpr const char* kWebMediaBlock = "Web Media Block";
}  // namespace definition_command

// The setup's media kind that fetches payload on demand.
inline constexpr std::int32_t kWebMediaLayout = 2;
inline constexpr std::string_view kServiceNullMarker = "$NULL$";
inline constexpr std::string_view kWebMediaArchiveExtension = ".7zip";
inline constexpr std::string_view kOfflinePasswordName = "offline";

// Fetches a statement's web media block (a download, or a copy for the "OFFLINE\" block). A
// failure throws std::exception with the text the user reads.
class OnDemandMedia {
  public:
    virtual ~OnDemandMedia() = default;
    virtual void Fetch(const std::string& blockName, const WebMediaBlock& block) = 0;
};

// `lists` (and `media`, when given) must outlive the table. Without `media` no statement fetches.
void RegisterDefinitionCommands(CommandTable& table, InstallerLists& lists,
                                OnDemandMedia* media = nullptr);

// The shortcut's file name in the installer's form: the first six characters of the name,
// trimmed of blanks, "~1|", then the whole name ("Read me first" -> "Read m~1|Read me first").
std::string ShortcutFileName(std::string_view name);

// A stored web media password: each character XORed with its position, then read as pairs of
// hexadecimal digits written low digit first. Decoding stops at the first pair that is not hex.
std::string UnscrambleMediaPassword(std::string_view stored);

}  // namespace kel
