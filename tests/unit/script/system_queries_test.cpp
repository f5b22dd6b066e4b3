// The system query commands run by the interpreter against a machine, a registry and shell folders
// of plain data: every code table of "Get System Settings" and "Get Folder Location", the system
// names, registry values of every type and root with their markers and views, and the file, text
// file, process, service and product queries.
#include "engine/script/system_queries.h"

#include <gtest/gtest.h>

#include "engine/script/registry_value_text.h"
#include "script/interpreter_fixture.h"
#include "support/fake_machine.h"
#include "support/fake_system.h"

namespace kel::testing {
namespace {

// Fixture that sends each system query through the interpreter to fakes. Tests change `system_`
// and `machine_` after setup and expect the queries to see the change.
class SystemQueries : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The base interpreter setup runs first, then the system query commands are registered
        // into the same command table.
        RegisterSystemQueryCommands(commands, ports_);
    }
    // Runs one statement whose result goes to RESULT and returns RESULT.
    std::string Query(const std::string& command, std::vector<std::string> parameters) {
        // Callers put RESULT in whichever parameter the command uses as its target, so some pass
        // it second and some as "$RESULT$".
        Run({{command, std::move(parameters)}});
        return GetVariable("RESULT");
    }
    std::string Setting(int code) {
        // The first parameter names the target and the second carries the setting code as decimal
        // text.
        return Query(kGetSystemSettings, {"RESULT", std::to_string(code)});
    }
    std::string Folder(int code, bool allUsers = false) {
        // The third parameter is the all-users flag, written as TRUE or FALSE text by BoolText.
        return Query(kGetFolderLocation, {"RESULT", std::to_string(code), BoolText(allUsers)});
    }
    std::string Registry(const char* command, int root, const std::string& key,
                         const std::string& value) {
        // Parameters are target, numeric root code, key path and value name. The tests below map
        // root codes 0 to 4 in order to the five roots.
        return Query(command, {"RESULT", std::to_string(root), key, value});
    }

    // Holds the registry, shell folders, installer, registry views and WOW64 state that the ports
    // read.
    FakeSystem system_;
    FakeMachine machine_;
    // Built from the two members declared above it, so it must stay declared after them.
    SystemQueryPorts ports_{system_.registry, system_.shellFolders, machine_, system_.installer,
                            system_.views};
};

TEST(SystemRules, ServicePackNumbersAndSystemNames) {
    // Takes the number after the text, so "Service Pack 10" yields both digits.
    EXPECT_EQ(ServicePackNumber("Service Pack 3"), 3);
    EXPECT_EQ(ServicePackNumber("Service Pack 10"), 10);
    EXPECT_EQ(ServicePackNumber(""), 0);
    EXPECT_EQ(ServicePackNumber("Service Pack 1, v.1138"), 8);  // the digits occur anywhere

    struct Case {
        SystemVersionFacts version;
        const char* name;
    };
    // Each entry holds major, minor, build, the family flag, the service pack text and a last
    // flag. With identical 6.0 numbers, only the last flag separates 2008 from VISTA. With 5.2 and
    // the flag set, the name is 2003. Entries with the family flag false give the 95, 98 and ME
    // names, and the two 4.10 entries differ only in build. A 6.2 version gets no name and yields
    // UNKNOWN.
    const Case cases[] = {
        {{4, 0, 1381, true, "", false}, "NT4"},
        {{5, 0, 2195, true, "", false}, "2000"},
        {{5, 1, 2600, true, "Service Pack 3", false}, "XP"},
        {{5, 2, 3790, true, "", true}, "2003"},
        {{6, 0, 6001, true, "Service Pack 1", true}, "2008"},
        {{6, 0, 6001, true, "Service Pack 1", false}, "VISTA"},
        {{6, 0, 6000, true, "", true}, "VISTA"},
        {{6, 1, 7601, true, "Service Pack 1", false}, "SEVEN"},
        {{6, 2, 9200, true, "", false}, "UNKNOWN"},
        {{4, 0, 950, false, "", false}, "95"},
        {{4, 10, 67766222, false, "", false}, "98"},
        {{4, 10, 67766446, false, "", false}, "98SE"},
        {{4, 90, 3000, false, "", false}, "ME"},
    };
    // Streaming the expected name labels any failing case.
    for (const Case& c : cases) EXPECT_EQ(SystemName(c.version), c.name) << c.name;
    // The second edition counts as 4.11 for the version thresholds.
    EXPECT_TRUE(VersionAtLeast({4, 10, 67766446, false, "", false}, 4, 11));
    // The same 4.10 version with the other build stays below 4.11.
    EXPECT_FALSE(VersionAtLeast({4, 10, 67766222, false, "", false}, 4, 11));
}

TEST_F(SystemQueries, SystemSettingsByCode) {
    machine_.memory = 256u * 1048576 - 2 * 1048576;  // exactly the 256 MB threshold
    machine_.screen = {768, 1024, 16, 120};          // portrait
    machine_.metrics[86] = 1;
    // The key is a lower-case path. Queries by mixed-case paths below still find such keys.
    machine_.versions["c:\\windows\\system32\\shdocvw.dll"] = {6, 0, 2600, 0};
    system_.registry.SetText(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer",
                             "Version", "8.0.6001.18702", kRegistryView32);
    // DWORD values are stored as raw bytes, in the same layout the value-text tests below decode.
    system_.registry.SetValue(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp",
                              "MajorVersion", kRegistryDword, std::string("\x07\0\0\0", 4));
    system_.registry.SetValue(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp",
                              "MinorVersion", kRegistryDword, std::string("\x05\0\0\0", 4));
    // The key path ends in a separator and is still found by the owner query (code 35).
    system_.registry.SetText(RegistryRoot::kLocalMachine,
                             "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\", "RegisteredOwner",
                             "Alice Owner");
    system_.wow64.underWow64 = true;

    struct Case {
        int code;
        const char* result;
    };
    // Integer codes with no entry, such as 81 and -1, yield empty text rather than an error.
    const Case cases[] = {
        {0, "TRUE"},
        {4, "TRUE"},
        {5, "FALSE"},
        {8, "TRUE"},
        {9, "TRUE"},
        {10, "FALSE"},
        {14, "TRUE"},
        {15, "FALSE"},
        {17, "FALSE"},
        {18, "TRUE"},
        {26, "TRUE"},
        {27, "TRUE"},
        {28, "FALSE"},
        {33, "1033"},
        {34, "English (United States)"},
        {35, "Alice Owner"},
        {36, ""},
        {37, "FALSE"},
        {38, "TRUE"},
        {52, "TRUE"},
        {53, "TRUE"},
        {59, ""},
        {60, "alice"},
        {61, "DESK1"},
        {62, "OFFICE"},
        {63, "ADMIN"},
        {64, "120"},
        {65, "TRUE"},
        {66, "TRUE"},
        {67, "FALSE"},
        {68, "FALSE"},
        {69, "TRUE"},
        {70, "FALSE"},
        {71, "FALSE"},
        {72, "TRUE"},
        {73, "TRUE"},
        {74, "TRUE"},
        {75, "AMD64"},
        {76, "FALSE"},
        {77, "TRUE"},
        {78, "TRUE"},
        {79, "TRUE"},
        {80, "TRUE"},
        {81, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Setting(c.code), c.result) << "code " << c.code;
}

// `groups` is optional: an empty list means the user is in no listed group, and nullopt means the
// token could not be read.
TEST_F(SystemQueries, GroupWordsAndTheWebServerWithoutItsKey) {
    struct Case {
        const char* label;
        std::optional<std::vector<BuiltinGroup>> groups;
        const char* word;
    };
    const Case cases[] = {
        {"power user", std::vector{BuiltinGroup::kUsers, BuiltinGroup::kPowerUsers}, "POWER"},
        {"guest", std::vector{BuiltinGroup::kGuests}, "GUEST"},
        {"none of them", std::vector<BuiltinGroup>{}, "ERROR"},
        {"token unreadable", std::nullopt, "ERROR"},
    };
    for (const Case& c : cases) {
        machine_.groups = c.groups;
        EXPECT_EQ(Setting(63), c.word) << c.label;
        // In every case of this loop, code 0 is FALSE whenever code 63 gives a word other than
        // ADMIN.
        EXPECT_EQ(Setting(0), "FALSE") << c.label;
    }
    // With the family flag off, the unreadable token left by the last loop case no longer matters.
    // Code 63 reports ADMIN and code 0 TRUE.
    machine_.version.ntFamily = false;
    EXPECT_EQ(Setting(63), "ADMIN");
    EXPECT_EQ(Setting(0), "TRUE");
    EXPECT_EQ(Setting(53), "FALSE");  // no web server key
    EXPECT_EQ(Setting(58), "FALSE");
}

TEST_F(SystemQueries, ACodeThatIsNoIntegerStopsTheRun) {
    // A code that is not an integer must stop the whole run, for each command that takes a code.
    for (const char* command : {kGetSystemSettings, kGetFolderLocation, kReadRegistry}) {
        // Cleared per command so the count covers only this run's message.
        boxes.shown.clear();
        // The registry read needs key and value after the code; the other two commands receive
        // them as extra parameters.
        Run({{command, {"RESULT", "abc", "Software", "x"}}, Write("after")});
        ASSERT_EQ(boxes.shown.size(), 1u) << command;
        EXPECT_NE(boxes.shown[0].text.find("'abc' is not a valid integer value"),
                  std::string::npos);
        // Empty output shows the Write after the failing statement never ran.
        EXPECT_TRUE(Output().empty()) << command;
    }
}

TEST_F(SystemQueries, SystemNameOrServicePack) {
    // TRUE asks for the system name and FALSE for the service pack number of the fake machine.
    EXPECT_EQ(Query(kGetOsOrSpLevel, {"RESULT", "TRUE"}), "SEVEN");
    EXPECT_EQ(Query(kGetOsOrSpLevel, {"RESULT", "FALSE"}), "1");
}

TEST_F(SystemQueries, FolderLocationsByCode) {
    // Shell folders are keyed by shell codes, which differ from the query codes. Query 2 reads
    // shell folder 5, or 46 for all users, and query 19 reads 40 or 62.
    system_.shellFolders.folders = {{5, "C:\\users\\alice\\Documents\\"},
                                    {46, "C:\\users\\Public\\Documents"},
                                    {40, "C:\\users\\alice"},
                                    {62, "C:\\users"}};
    const std::string currentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Query 20 reads ProgramFilesDir. With all users set it reads CommonFilesDir instead.
    system_.registry.SetText(RegistryRoot::kLocalMachine, currentVersion, "ProgramFilesDir",
                             "C:\\Program Files (x86)");
    system_.registry.SetText(RegistryRoot::kLocalMachine, currentVersion, "CommonFilesDir",
                             "C:\\Program Files (x86)\\Common Files");
    // Query 26 appends the launch-bar subfolder to the AppData value found under this per-user
    // key.
    system_.registry.SetText(
        RegistryRoot::kCurrentUser,
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", "AppData",
        "C:\\users\\alice\\AppData\\Roaming");
    // Query 27 expands this value with the machine environment below. `%SystemDrive%` becomes
    // "C:", giving "C:\inetpub\wwwroot\".
    system_.registry.SetText(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp",
                             "PathWWWRoot", "%SystemDrive%\\inetpub\\wwwroot");
    machine_.environment.push_back("SystemDrive=C:");
    // Query 10 returns this drive root.
    machine_.cdRom = "D:\\";

    struct Case {
        int code;
        bool allUsers;
        const char* path;
    };
    // Every returned path ends in one separator, and one is added where the stored path lacks it
    // (46 gives "...Public\Documents\"). Codes with no source, such as 9, 28 and -1, give empty
    // text.
    const Case cases[] = {
        {2, false, "C:\\users\\alice\\Documents\\"},
        {2, true, "C:\\users\\Public\\Documents\\"},
        {19, false, "C:\\users\\alice\\"},
        {19, true, "C:\\users\\"},
        {3, false, ""},  // the shell has no path for it
        {10, false, "D:\\"},
        {20, false, "C:\\Program Files (x86)\\"},
        {20, true, "C:\\Program Files (x86)\\Common Files\\"},
        {23, false, "C:\\windows\\system32\\"},
        {25, false, "C:\\windows\\"},
        {26, false,
         "C:\\users\\alice\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\"},
        {27, false, "C:\\inetpub\\wwwroot\\"},
        {9, false, ""},
        {28, false, ""},
        {-1, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Folder(c.code, c.allUsers), c.path) << c.code;

    // A 32-bit engine on 64-bit Windows in the platform mode Win32 gets the 32-bit system folder.
    system_.wow64.underWow64 = true;
    // Only the system folder changes here; every other case above ran with WOW64 off.
    EXPECT_EQ(Folder(23), "C:\\windows\\syswow64\\");
}

TEST_F(SystemQueries, WebRootFromTheVirtualRootsWhenTheServerNamesNone) {
    // Without the PathWWWRoot value, query 27 falls back to these virtual roots. The text before
    // the first comma is the folder, keeping its case.
    const char* roots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
    system_.registry.SetText(RegistryRoot::kLocalMachine, roots, "/,", "c:\\inetpub\\wwwroot,,201");
    EXPECT_EQ(Folder(27), "c:\\inetpub\\wwwroot\\");
    // Once a "/" entry exists, it wins over the "/," entry set above.
    system_.registry.SetText(RegistryRoot::kLocalMachine, roots, "/", "e:\\web,,5");
    EXPECT_EQ(Folder(27), "e:\\web\\");
}

TEST(RegistryValueTexts, EveryTypeAndMarker) {
    struct Case {
        const char* label;
        RegistryValue value;
        const char* text;
    };
    using L = RegistryLookup;
    // A string drops one trailing zero if present, and expandable strings stay unexpanded. A DWORD
    // prints as signed, and fewer than four bytes is a read error. Binary prints as upper-case
    // hex, two digits per byte. Multi-strings join with $NEWLINE$ and stop at the first empty
    // string. Type 11 has no conversion.
    const Case cases[] = {
        {"no key", {L::kNoKey, 0, ""}, "NO$KEY"},
        {"no value", {L::kNoValue, 0, ""}, "NO$VALUE"},
        {"read failed", {L::kReadError, 0, ""}, "READ$ERROR"},
        {"string", {L::kFound, kRegistryString, std::string("abc\0", 4)}, "abc"},
        {"string without its zero", {L::kFound, kRegistryString, "abc"}, "abc"},
        {"expandable string stays unexpanded",
         {L::kFound, kRegistryExpandString, std::string("%TEMP%\\x\0", 9)},
         "%TEMP%\\x"},
        {"dword", {L::kFound, kRegistryDword, std::string("\x2A\0\0\0", 4)}, "42"},
        {"dword with the top bit", {L::kFound, kRegistryDword, "\xFF\xFF\xFF\xFF"}, "-1"},
        {"dword too short", {L::kFound, kRegistryDword, "\x01\x02"}, "READ$ERROR"},
        {"binary", {L::kFound, kRegistryBinary, std::string("\x00\xAB\x0F", 3)}, "00AB0F"},
        {"empty binary", {L::kFound, kRegistryBinary, ""}, ""},
        {"multi-string",
         {L::kFound, kRegistryMultiString, std::string("a\0bc\0\0", 6)},
         "a$NEWLINE$bc"},
        {"multi-string ends at an empty string",
         {L::kFound, kRegistryMultiString, std::string("a\0\0b\0\0", 6)},
         "a"},
        {"multi-string without terminators",
         {L::kFound, kRegistryMultiString, std::string("a\0b", 3)},
         "a$NEWLINE$b"},
        {"empty multi-string", {L::kFound, kRegistryMultiString, std::string("\0", 1)}, ""},
        {"qword", {L::kFound, 11, std::string(8, '\1')}, "UNKNOWN$TYPE"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegistryValueText(c.value), c.text) << c.label;

    // A binary value of 1 MiB reads whole.
    std::string expected;
    // Two hex digits per byte make 2 MiB of expected text, so binary values are not cut short.
    for (int i = 0; i < (1 << 20); ++i) expected += "5A";
    EXPECT_EQ(RegistryValueText({L::kFound, kRegistryBinary, std::string(1 << 20, '\x5A')}),
              expected);
}

TEST_F(SystemQueries, ReadAndCheckRegistryOverEveryRoot) {
    const RegistryRoot roots[] = {RegistryRoot::kClassesRoot, RegistryRoot::kCurrentUser,
                                  RegistryRoot::kLocalMachine, RegistryRoot::kUsers,
                                  RegistryRoot::kCurrentConfig};
    // Each root receives a DWORD equal to its code plus one. Reading that number back shows which
    // root the code selected.
    for (int code = 0; code < 5; ++code) {
        system_.registry.SetValue(
            roots[code], "Software\\Kel", "Root", kRegistryDword,
            std::string(1, static_cast<char>(code + 1)) + std::string(3, '\0'));
        // The key is given with a doubled separator and still matches the stored "Software\Kel".
        EXPECT_EQ(Registry(kCheckRegistry, code, "Software\\\\Kel", "Root"),
                  std::to_string(code + 1));
    }
    // Code 5 lies past the five roots and reports NO$KEY.
    EXPECT_EQ(Registry(kCheckRegistry, 5, "Software\\Kel", "Root"), "NO$KEY");
    EXPECT_EQ(Registry(kCheckRegistry, 2, "Software\\Missing", "Root"), "NO$KEY");
    EXPECT_EQ(Registry(kCheckRegistry, 2, "Software\\Kel", "Missing"), "NO$VALUE");
    // The check command returns markers, but the read command turns a missing key, a missing
    // value, a read error and an unknown type into empty text.
    EXPECT_EQ(Registry(kReadRegistry, 2, "Software\\Kel", "Missing"), "");
    EXPECT_EQ(Registry(kReadRegistry, 2, "Software\\Missing", "Root"), "");
    system_.registry.SetUnreadable(RegistryRoot::kLocalMachine, "Software\\Kel", "Locked");
    EXPECT_EQ(Registry(kCheckRegistry, 2, "Software\\Kel", "Locked"), "READ$ERROR");
    EXPECT_EQ(Registry(kReadRegistry, 2, "Software\\Kel", "Locked"), "");
    system_.registry.SetValue(RegistryRoot::kLocalMachine, "Software\\Kel", "Q", 11, "12345678");
    EXPECT_EQ(Registry(kReadRegistry, 2, "Software\\Kel", "Q"), "");
}

TEST_F(SystemQueries, RegistryViewFollowsThePlatformMode) {
    // Both views hold a value of the same name, so the text read back shows which view the command
    // used.
    system_.wow64.underWow64 = true;
    system_.registry.SetText(RegistryRoot::kLocalMachine, "Software\\Kel", "Bits", "32",
                             kRegistryView32);
    system_.registry.SetText(RegistryRoot::kLocalMachine, "Software\\Kel", "Bits", "64",
                             kRegistryView64);
    EXPECT_EQ(Registry(kReadRegistry, 2, "Software\\Kel", "Bits"), "32");
    ASSERT_FALSE(system_.registry.reads.empty());
    // The fake registry records the view flag of each read, so the last entry is this command's
    // read.
    EXPECT_EQ(system_.registry.reads.back().viewFlag, kRegistryView32);
    // After the command the view is reset to the WOW64 default.
    EXPECT_EQ(system_.views.RegistryViewFlag(), kRegistryView32);
}

TEST_F(SystemQueries, FileVersionsAndTheirComparison) {
    machine_.versions["c:\\app\\a.dll"] = {1, 2, 3, 4};
    machine_.versions["c:\\app\\b.dll"] = {1, 2, 3, 5};
    EXPECT_EQ(Query(kGetFileVersion, {"C:\\app\\a.dll", "$RESULT$"}), "1.2.3.4");
    EXPECT_EQ(Query(kGetFileVersion, {"C:\\app\\none.dll", "RESULT"}), "0.0.0.0");

    struct Case {
        const char* file;
        const char* byFile;
        const char* reference;
        const char* result;
    };
    const Case cases[] = {
        {"C:\\app\\a.dll", "FALSE", "1.2.3.4", "FALSE"},  // equal is not newer
        {"C:\\app\\a.dll", "FALSE", "1.2.3", "TRUE"},
        {"C:\\app\\a.dll", "FALSE", "1.10", "FALSE"},
        {"C:\\app\\a.dll", "FALSE", "", "TRUE"},
        {"C:\\app\\a.dll", "FALSE", "1.2.3.x", "TRUE"},  // the last field reads leniently
        {"C:\\app\\b.dll", "TRUE", "", "TRUE"},          // against a.dll
        {"C:\\app\\none.dll", "FALSE", "0.0.0.0", "FALSE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Query(kCheckFileVersion, {"RESULT", c.file, c.byFile, "C:\\app\\a.dll", c.reference}),
            c.result)
            << c.file << " " << c.reference;
    }
    // A non-number in a field before the last is not read leniently and shows an error box.
    Run({{kCheckFileVersion, {"RESULT", "C:\\app\\a.dll", "FALSE", "", "1.x.3"}}});
    ASSERT_EQ(boxes.shown.size(), 1u);
}

TEST_F(SystemQueries, ExistenceDiskSpaceEnvironmentAndIni) {
    files.AddFile("C:\\data\\a.txt", "a");
    // The third parameter TRUE asks whether a file exists and FALSE whether a folder exists. The
    // file therefore fails the folder check.
    EXPECT_EQ(Query(kDoesFileFolderExist, {"RESULT", "C:\\data\\a.txt", "TRUE"}), "TRUE");
    EXPECT_EQ(Query(kDoesFileFolderExist, {"RESULT", "C:\\data\\a.txt", "FALSE"}), "FALSE");
    EXPECT_EQ(Query(kDoesFileFolderExist, {"RESULT", "C:\\data", "FALSE"}), "TRUE");

    EXPECT_EQ(Query(kCheckDiskSpace, {"$RESULT$", "C:\\data", "TRUE"}), "0");  // the call failed
    // The flag TRUE returns the first figure and FALSE the second. Both exceed 32 bits and print
    // whole.
    machine_.disk = DiskSpaceFacts{5000000000ull, 80000000000ull};
    EXPECT_EQ(Query(kCheckDiskSpace, {"RESULT", "C:\\data", "TRUE"}), "5000000000");
    EXPECT_EQ(Query(kCheckDiskSpace, {"RESULT", "C:\\data", "FALSE"}), "80000000000");

    // An unknown name comes back wrapped in percent signs, and names match regardless of case. An
    // empty name lists every entry joined by $NEWLINE$.
    EXPECT_EQ(Query(kGetEnvironment, {"FOO", "RESULT"}), "%FOO%");
    EXPECT_EQ(Query(kGetEnvironment, {"temp", "$RESULT$"}), "C:\\temp");
    EXPECT_EQ(Query(kGetEnvironment, {"", "RESULT"}), "PATH=C:\\bin$NEWLINE$TEMP=C:\\temp");

    // The fake keys INI entries as file, section and key joined by bars. An empty section yields
    // empty text.
    machine_.ini["C:\\port.ini|Printer|Port"] = "USB001";
    EXPECT_EQ(Query(kGetIniFileSettings, {"RESULT", "C:\\port.ini", "Printer", "Port"}), "USB001");
    EXPECT_EQ(Query(kGetIniFileSettings, {"RESULT", "C:\\port.ini", "", "Port"}), "");
}

TEST_F(SystemQueries, ProcessesServicesAndProducts) {
    // Names match the fake process list only as the exact bare file name, not as a full path or
    // without the extension.
    EXPECT_EQ(Query(kCheckProcess, {"setup.exe", "RESULT"}), "TRUE");
    EXPECT_EQ(Query(kCheckProcess, {"C:\\windows\\explorer.exe", "RESULT"}), "FALSE");
    EXPECT_EQ(Query(kCheckProcess, {"setup", "RESULT"}), "FALSE");

    // States 4 and 1 map to RUNNING and STOPPED. State 9, an unknown service and any named remote
    // machine all give NOTINSTALLED.
    machine_.services = {{"Spooler", 4}, {"Idle", 1}, {"Odd", 9}};
    EXPECT_EQ(Query(kCheckService, {"", "Spooler", "RESULT"}), "RUNNING");
    EXPECT_EQ(Query(kCheckService, {"", "Idle", "RESULT"}), "STOPPED");
    EXPECT_EQ(Query(kCheckService, {"", "Missing", "RESULT"}), "NOTINSTALLED");
    EXPECT_EQ(Query(kCheckService, {"", "Odd", "RESULT"}), "NOTINSTALLED");
    EXPECT_EQ(Query(kCheckService, {"OTHERPC", "Spooler", "RESULT"}), "NOTINSTALLED");

    system_.installer.products["{P1}"] = {kProductInstalled, "{K1}"};
    system_.installer.products["{P2}"] = {1, "{K2}"};
    // Only the installed state gives TRUE. When the installer is unavailable, even an installed
    // product gives FALSE.
    EXPECT_EQ(Query(kIsMsiSetupInstalled, {"{P1}", "RESULT"}), "TRUE");
    EXPECT_EQ(Query(kIsMsiSetupInstalled, {"{P2}", "RESULT"}), "FALSE");
    system_.installer.available = false;
    EXPECT_EQ(Query(kIsMsiSetupInstalled, {"{P1}", "RESULT"}), "FALSE");
}

TEST_F(SystemQueries, ReadFromTextFileLineByLine) {
    files.AddFile("C:\\in.txt", "one\r\ntwo\r\nthree\r\n");
    const Statement read{kReadFromTextFile, {"C:\\in.txt", "LINE", "EOF"}};
    // Each read returns the next line. EOF turns TRUE with the last line, and the trailing line
    // break adds no empty line. The fourth read starts over at the first line.
    Run({read, Write("$LINE$ $EOF$"), read, Write("$LINE$ $EOF$"), read, Write("$LINE$ $EOF$"),
         read, Write("$LINE$ $EOF$")});
    EXPECT_EQ(Output(),
              (std::vector<std::string>{"one FALSE", "two FALSE", "three TRUE", "one FALSE"}));
}

TEST_F(SystemQueries, ReadFromTextFileReadAllMissingEmptyAndWideFiles) {
    files.AddFile("C:\\abc.txt", "a\r\nb\r\nc");
    files.AddFile("C:\\empty.txt", "");
    files.AddFile("C:\\wide.txt", std::string("\xFF\xFEh\0i\0\r\0\n\0\xE9\0x\0", 14));
    struct Case {
        const char* path;
        const char* line;
        const char* end;
    };
    // The #READALL prefix returns the whole file joined by $NEWLINE$ with EOF TRUE. Missing and
    // empty files leave LINE unchanged and set EOF TRUE. The wide file starts with a byte-order
    // mark and yields its first line with more to come.
    const Case cases[] = {
        {"#READALL\\C:\\abc.txt", "a$NEWLINE$b$NEWLINE$c", "TRUE"},
        {"C:\\missing.txt", "kept", "TRUE"},
        {"C:\\empty.txt", "kept", "TRUE"},
        {"C:\\wide.txt", "hi", "FALSE"},
    };
    for (const Case& c : cases) {
        // The variable is set both before and inside the run, so an unchanged value can only come
        // from the read leaving it alone.
        SetVariable("LINE", "kept", "test");
        Run({Assign("LINE", "kept"), {kReadFromTextFile, {c.path, "LINE", "EOF"}}});
        EXPECT_EQ(GetVariable("LINE"), c.line) << c.path;
        EXPECT_EQ(GetVariable("EOF"), c.end) << c.path;
    }
    // After the mark, a character that does not convert to a single byte becomes "?".
    EXPECT_EQ(SingleByteText(std::string("\xFF\xFE\xE9\0x\0", 6)), "?x");
}

}  // namespace
}  // namespace kel::testing
