// The texts an installer run of "Apply Changes" is given: the command line of each mode (install,
// advertise, modify or repair of an installed product, remove) and the hand-off file that the
// database's custom actions read. Portable core.
//
// Every value on the command line is quoted by the installer's own syntax: between double quotes,
// a double quote inside doubled. A folder or a TARGETDIR holding a quote therefore stays one value
// and cannot add a property of its own to the line. Recorded properties that carry a password's
// value are named in MSIHIDDENPROPERTIES, so that the installer's log does not show them.
//
// The hand-off file is a sequence of records of three CR LF lines: the name, the value and "$ex".
// A value's line breaks (CR LF, and a CR or LF alone) are written as "$NEWLINE$", so that every
// record keeps its three lines and a value with line breaks reads back as it was (with CR LF).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel {

enum class ApplyMode {
    kInstall,    // first install, or modify and repair of the installed product
    kAdvertise,  // neither install nor remove asked for
    kRemove,
};

struct CommandLineInputs {
    ApplyMode mode = ApplyMode::kInstall;
    bool allUsers = false;
    bool disableRollback = false;
    bool disableRestartManager = false;
    int productState = -1;
    // The product's cache folder holds the advertisement marker of an earlier advertisement.
    bool advertisedBefore = false;
    std::string installLocation;
    std::string dataFolder;
    std::string mediaFolder;
    std::string sourceList;
    // Properties whose values the installer keeps out of its log.
    std::vector<std::string> hiddenProperties;
};

inline constexpr std::string_view kHandOffRecordEnd = "$ex";
inline constexpr std::string_view kRebootReallySuppress = "REBOOT=\"R\" ";

// `value` between double quotes, each double quote inside doubled.
std::string QuoteInstallerValue(std::string_view value);
// NAME="value" and one blank.
std::string InstallerProperty(std::string_view name, std::string_view value);

std::string InstallerCommandLine(const CommandLineInputs& inputs);

struct HandOffRecord {
    std::string name;
    std::string value;
    bool operator==(const HandOffRecord&) const = default;
};

std::string WriteHandOffFile(const std::vector<HandOffRecord>& records);
// The records of a hand-off file's text; an incomplete last record is dropped.
std::vector<HandOffRecord> ReadHandOffFile(std::string_view text);

// Whether a variable's value is kept out of logs (its name mentions a password).
bool IsSecretName(std::string_view name);
// The recorded properties (name and value pairs) that carry the value of a secret variable.
std::vector<std::string> PropertiesHoldingSecrets(const std::vector<std::string>& variables,
                                                  const std::vector<std::string>& properties);

// The installer's own properties, which the script's variables never shadow in the hand-off
// file (compared ignoring case).
bool IsReservedInstallerProperty(std::string_view name);

}  // namespace kel
