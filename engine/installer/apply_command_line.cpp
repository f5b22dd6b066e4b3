// Command lines and the hand-off file of an installer run (see apply_command_line.h).
#include "engine/installer/apply_command_line.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "engine/base/ansi_text.h"
#include "engine/platform/installer_query.h"

namespace kel {
namespace {

// Every line of the hand-off file ends with this exact CR LF pair, and ReadHandOffFile splits only
// on it, so any lone CR or LF inside a name or value has to be replaced before writing.
constexpr std::string_view kLineEnd = "\r\n";
// Stands for one line break of any kind in a name or value; ReadHandOffFile turns each marker back
// into CR LF, so a value written with a lone LF reads back with CR LF.
constexpr std::string_view kNewlineMarker = "$NEWLINE$";

// clang-format off
constexpr std::array kReservedProperties = {
    "MSIDISABLEEEUI", "MSIUNINSTALLSUPERSEDEDCOMPONENTS", "MSIRESTARTMANAGERCONTROL",
    "MSIARPSETTINGSIDENTIFIER", "MsiLogging", "MsiLogFileLocation", "MsiSystemRebootPending",
    "MsiRunningElevated", "MsiRestartManagerSessionKey", "MSIDISABLERMRESTART", "MSIRMSHUTDOWN",
    "MSIUSEREALADMINDETECTION", "MinorUpdateTargetRTM", "MSIDISABLELUAPATCHING",
    "MSIENFORCEUPGRADECOMPONENTRULES", "MSIPATCHREMOVE", "MsiPatchRemovalList",
    "MsiUISourceResOnly", "MsiUIHideCancel", "MsiUIProgressOnly", "ACTION", "ALLUSERS",
    "ARPAUTHORIZEDCDFPREFIX", "ARPCOMMENTS", "ARPCONTACT", "ARPINSTALLLOCATION", "ARPNOMODIFY",
    "ARPNOREMOVE", "ARPNOREPAIR", "ARPPRODUCTICON", "ARPREADME", "ARPSIZE", "ARPSYSTEMCOMPONENT",
    "ARPURLINFOABOUT", "ARPURLUPDATEINFO", "AVAILABLEFREEREG", "CCP_DRIVE", "DEFAULTUIFONT",
    "DISABLEADVTSHORTCUTS", "DISABLEMEDIA", "DISABLEROLLBACK", "EXECUTEACTION", "EXECUTEMODE",
    "FASTOEM", "INSTALLLEVEL", "LIMITUI", "LOGACTION", "MEDIAPACKAGEPATH", "MSINODISABLEMEDIA",
    "PRIMARYFOLDER", "PRIVILEGED", "PROMPTROLLBACKCOST", "REBOOT", "REBOOTPROMPT", "ROOTDRIVE",
    "SEQUENCE", "SHORTFILENAMES", "TRANSFORMS", "TRANSFORMSATSOURCE", "TRANSFORMSSECURE", "DATE",
    "TIME", "ADDDEFAULT", "ADDLOCAL", "ADDSOURCE", "ADVERTISE", "COMPADDLOCAL", "COMPADDSOURCE",
    "FILEADDDEFAULT", "FILEADDLOCAL", "FILEADDSOURCE", "PATCH", "REINSTALL", "REINSTALLMODE",
    "REMOVE", "ALPHA", "BORDERSIDE", "BORDERTOP", "CAPTIONHEIGHT", "COLORBITS", "INTEL", "INTEL64",
    "MSIAMD64", "PHYSICALMEMORY", "SCREENX", "SCREENY", "TEXTHEIGHT", "VIRTUALMEMORY",
    "AFTERREBOOT", "COSTINGCOMPLETE", "INSTALLED", "MSICHECKCRCS", "MSIUIHIDECANCEL",
    "MSIUIPROGRESSONLY", "MSIUISOURCERESONLY", "NOCOMPANYNAME", "NOUSERNAME", "OUTOFDISKSPACE",
    "OUTOFNORBDISKSPACE", "PRESELECTED", "PRIMARYVOLUMEPATH", "PRIMARYVOLUMESPACEAVAILABLE",
    "PRIMARYVOLUMESPACEREMAINING", "PRIMARYVOLUMESPACEREQUIRED", "PRODUCTLANGUAGE",
    "REPLACEINUSEFILES", "RESUME", "ROLLBACKDISABLED", "UILEVEL", "UPDATESTARTED",
    "UPGRADINGPRODUCTCODE", "VERSIONMSI", "ADMINPROPERTIES", "COMPANYNAME", "LOGONUSER",
    "MSIHIDDENPROPERTIES", "PIDKEY", "PRODUCTID", "USERLANGUAGEID", "USERNAME", "USERSID",
    "ADMINTOOLSFOLDER", "APPDATAFOLDER", "COMMONAPPDATAFOLDER", "COMMONFILES64FOLDER",
    "COMMONFILESFOLDER", "DESKTOPFOLDER", "FAVORITESFOLDER", "FONTSFOLDER", "LOCALAPPDATAFOLDER",
    "MYPICTURESFOLDER", "PERSONALFOLDER", "PROGRAMFILES64FOLDER", "PROGRAMFILESFOLDER",
    "PROGRAMMENUFOLDER", "SENDTOFOLDER", "STARTMENUFOLDER", "STARTUPFOLDER", "SYSTEM16FOLDER",
    "SYSTEM64FOLDER", "SYSTEMFOLDER", "TEMPFOLDER", "TEMPLATEFOLDER", "WINDOWSFOLDER",
    "WINDOWSVOLUME", "PATCHNEWPACKAGECODE", "PATCHNEWSUMMARYCOMMENTS", "PATCHNEWSUMMARYSUBJECT",
    "ARPHELPLINK", "ARPHELPTELEPHONE", "DISKPROMPT", "ISADMINPACKAGE", "LEFTUNI", "MANUFACTURER",
    "MediaSourceDir", "MSIINSTANCEGUID", "MSINEWINSTANCE", "PIDTEMPLATE", "PRODUCTCODE",
    "PRODUCTNAME", "PRODUCTSTATE", "PRODUCTVERSION", "UPGRADECODE", "ADMINUSER", "COMPUTERNAME",
    "MSINTPRODUCTTYPE", "MSINTSUITEBACKOFFICE", "MSINTSUITEDATACENTER", "MSINTSUITEENTERPRISE",
    "MSINTSUITESMALLBUSINESS", "MSINTSUITESMALLBUSINESSRESTRICTED", "MSINTSUITEWEBSERVER",
    "MSINTSUITEPERSONAL", "MSINETASSEMBLYSUPPORT", "MSIWIN32ASSEMBLYSUPPORT", "OLEADVTSUPPORT",
    "REDIRECTEDDLLSUPORT", "REMOTEADMINTS", "SERVICEPACKLEVEL", "SERVICEPACKLEVELMINOR",
    "SHAREDWINDOWS", "SHELLADVTSUPPORT", "SYSTEMLANGUAGEID", "TERMINALSERVER", "TTCSUPPORT",
    "VERSION9X", "VERSIONDATABASE", "VERSIONNT", "VERSIONNT64", "WINDOWSBUILD", "ORIGINALDATABASE",
    "SourceDir", "SRCDIR", "CLEANUPUNINSTALLROLLBACK", "CLIENTPROCESSID", "CLIENTUILEVEL",
    "CURRENTDIRECTORY", "DATABASE", "SUPPORTDIR", "PACKAGECODE", "PACKAGECODECHANGING",
    "SOURCEDIRPRODUCT",
};
// clang-format on

std::string AllUsersPiece(bool allUsers) { return allUsers ? "ALLUSERS=1 " : "ALLUSERS=\"\" "; }

// Ends every command line, removal included. MSIHIDDENPROPERTIES appears only when some name is to
// be hidden, the names joined by semicolons: {"PWD","DBPASS"} gives
// MSIHIDDENPROPERTIES="PWD;DBPASS". The quoted data folder, source list and media path follow, and
// the reboot suppression comes last.
std::string SourceTail(const CommandLineInputs& inputs) {
    std::string hidden;
    for (const std::string& name : inputs.hiddenProperties) {
        if (!hidden.empty()) hidden += ';';
        hidden += name;
    }
    return (hidden.empty() ? std::string() : InstallerProperty("MSIHIDDENPROPERTIES", hidden)) +
           InstallerProperty("SRCDIR", inputs.dataFolder) +
           InstallerProperty("SOURCELIST", inputs.sourceList) +
           InstallerProperty("MEDIAPACKAGEPATH", inputs.mediaFolder) +
           std::string(kRebootReallySuppress);
}

// The order of the checks decides the mode. An installed product that was advertised earlier and
// is now really installed gets its features added locally with ADVERTISE cleared. Any other
// installed product, even one asked to be advertised again, is reinstalled in place. Only a
// product that is not installed is advertised or freshly installed.
std::string InstallHead(const CommandLineInputs& inputs) {
    const bool installed = inputs.productState == kProductInstalled;
    const bool advertise = inputs.mode == ApplyMode::kAdvertise;
    if (installed && !advertise && inputs.advertisedBefore) return "ADDLOCAL=ALL ADVERTISE=\"\" ";
    if (installed) return "REINSTALL=ALL REINSTALLMODE=vomus ";
    if (advertise) return "ADVERTISE=ALL ";
    return "ADDLOCAL=ALL ";
}

// Each CR, LF or CR LF pair becomes one marker: "a\r\nb\nc" gives "a$NEWLINE$b$NEWLINE$c".
// Skipping the LF that follows a CR keeps a CR LF pair from turning into two markers.
std::string WithLineBreaksMarked(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            out += kNewlineMarker;
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Doubling keeps an inner quote inside the value: C:\a"b becomes "C:\a""b", so the value cannot
// close early and start a property of its own. An empty value gives "".
std::string QuoteInstallerValue(std::string_view value) {
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The trailing blank lets the pieces of a command line be joined without any separator.
std::string InstallerProperty(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + QuoteInstallerValue(value) + " ";
}

// `head` gathers ALLUSERS and the optional rollback and restart-manager switches; the mode decides
// what is placed before and after it.
std::string InstallerCommandLine(const CommandLineInputs& inputs) {
    std::string head = AllUsersPiece(inputs.allUsers);
    if (inputs.disableRollback) head += "DISABLEROLLBACK=1 ";
    if (inputs.disableRestartManager) head += "MSIRESTARTMANAGERCONTROL=Disable ";
    // A removal leaves out the install head, the ARP flags and the install location.
    if (inputs.mode == ApplyMode::kRemove) {
        // ALLUSERS and REMOVE stand twice, as the removal has always passed them.
        return "REMOVE=ALL " + head + AllUsersPiece(inputs.allUsers) + "REMOVE=ALL " +
               SourceTail(inputs);
    }
    // These standard ARP properties hide the product's Add/Remove Programs entry and its remove,
    // modify and repair buttons.
    return InstallHead(inputs) + head +
           "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 " +
           InstallerProperty("ARPINSTALLLOCATION", inputs.installLocation) + SourceTail(inputs);
}

// Each record becomes three lines: {"A","x"} gives "A\r\nx\r\n$ex\r\n". An empty list gives empty
// text.
std::string WriteHandOffFile(const std::vector<HandOffRecord>& records) {
    std::string text;
    for (const HandOffRecord& record : records) {
        text += WithLineBreaksMarked(record.name);
        text += kLineEnd;
        text += WithLineBreaksMarked(record.value);
        text += kLineEnd;
        text += kHandOffRecordEnd;
        text += kLineEnd;
    }
    return text;
}

// A last line without CR LF still counts. Records are taken three lines at a time without checking
// the third line against the end marker, so five lines give one record. Empty text gives none.
std::vector<HandOffRecord> ReadHandOffFile(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(kLineEnd, start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + kLineEnd.size();
    }
    std::vector<HandOffRecord> records;
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        records.push_back({ReplaceAll(lines[i], kNewlineMarker, kLineEnd, true),
                           ReplaceAll(lines[i + 1], kNewlineMarker, kLineEnd, true)});
    }
    return records;
}

// A name containing PASSWORD or PWD anywhere counts, e.g. "DBPWD" or "USER_PASSWORD".
bool IsSecretName(std::string_view name) {
    return FindIgnoreCase(name, "PASSWORD") != std::string_view::npos ||
           FindIgnoreCase(name, "PWD") != std::string_view::npos;
}

// Both lists are flat name, value pairs, and an odd trailing item is ignored. The first pass
// collects the non-empty values of secret-named variables, so an empty secret hides nothing. A
// property is then hidden if its own name is secret or its value equals one of those values
// exactly, and each name is listed only once. Example: variables {"DBPWD","s3"} and properties
// {"CONN","s3","PORT","80"} give {"CONN"}.
std::vector<std::string> PropertiesHoldingSecrets(const std::vector<std::string>& variables,
                                                  const std::vector<std::string>& properties) {
    std::vector<std::string> secrets;
    for (std::size_t i = 0; i + 1 < variables.size(); i += 2) {
        if (IsSecretName(variables[i]) && !variables[i + 1].empty()) {
            secrets.push_back(variables[i + 1]);
        }
    }
    std::vector<std::string> hidden;
    for (std::size_t i = 0; i + 1 < properties.size(); i += 2) {
        const bool secret =
            IsSecretName(properties[i]) ||
            std::find(secrets.begin(), secrets.end(), properties[i + 1]) != secrets.end();
        if (secret && std::find(hidden.begin(), hidden.end(), properties[i]) == hidden.end()) {
            hidden.push_back(properties[i]);
        }
    }
    return hidden;
}

// The set is built once, on the first call, from the array, using the case-insensitive hash and
// equality helpers for lookups.
bool IsReservedInstallerProperty(std::string_view name) {
    static const std::unordered_set<std::string_view, CaseInsensitiveHash, CaseInsensitiveEqual>
        reserved(kReservedProperties.begin(), kReservedProperties.end());
    return reserved.contains(name);
}

}  // namespace kel
