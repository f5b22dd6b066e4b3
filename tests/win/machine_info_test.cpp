// The registry reader's typed values and the machine information against the real API under Wine:
// every value type (strings without their zero, multi-strings without terminators, a binary value
// of 1 MiB), the other roots, the version Wine reports, memory and screen, the token's groups, a
// system file's version, disk space, the environment, INI files, this process among the running
// ones, a service created for the test, and the virtual-machine probes that must fault quietly.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "winsupport/unique_handle.h"
#include "engine/platform/win32_machine_info.h"
#include "engine/platform/win32_registry_reader.h"
#include "engine/script/registry_value_text.h"

namespace kel {
namespace {

// Each test writes into its own key under HKEY_CURRENT_USER, named with the process id and opened
// for writing only; TearDown closes the handle before RegDeleteKeyA, which removes the key because
// the tests add no subkeys to it.
class TypedRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        key = "Software\\KelTypedRegistryTest" + std::to_string(GetCurrentProcessId());
        HKEY raw = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &raw, nullptr),
                  ERROR_SUCCESS);
        opened.Reset(raw);
    }
    void TearDown() override {
        opened.Reset();
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }
    // The bytes are written exactly as given, with their length taken from the string, so embedded
    // zeros and missing terminators reach the registry unchanged.
    void Set(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(
            RegSetValueExA(opened.Get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
    }
    // Reads one value from the test key and turns it into the script's text form through
    // RegistryValueText.
    std::string Text(const std::string& name) {
        return RegistryValueText(reader.ReadValue(RegistryRoot::kCurrentUser, key, name, 0));
    }

    Win32RegistryReader reader;
    std::string key;
    UniqueRegistryKey opened;
};

TEST_F(TypedRegistryTest, EveryValueTypeReadsAsItsText) {
    // The explicit length keeps the trailing zero; the next value has none, yet both must read
    // back without a terminator.
    Set("sz", REG_SZ, std::string("text\0", 5));
    Set("unterminated", REG_SZ, "abc");
    Set("expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9));
    // Four 0xFF bytes read back as "-1", so a DWORD is shown as a signed number.
    Set("dword", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4));
    // A binary value is shown as two uppercase hex digits per byte, with a zero byte written as
    // "00": "01AB00".
    Set("binary", REG_BINARY, std::string("\x01\xAB\x00", 3));
    // Zeros separate the strings and become "$NEWLINE$"; the list without a closing double zero is
    // split the same way.
    Set("multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6));
    Set("multiOpen", REG_MULTI_SZ, std::string("a\0b", 3));
    // A QWORD has no text form in this mapping and reads as "UNKNOWN$TYPE".
    Set("qword", REG_QWORD, std::string(8, '\x01'));
    // The empty name writes the key's default value.
    Set("", REG_SZ, std::string("default\0", 8));

    struct Case {
        const char* name;
        const char* text;
    };
    // A missing value in an existing key gives "NO$VALUE", while a missing key gives "NO$KEY" in
    // the check that follows.
    const Case cases[] = {
        {"sz", "text"},
        {"unterminated", "abc"},
        {"expand", "%TEMP%\\x"},
        {"dword", "-1"},
        {"binary", "01AB00"},
        {"multi", "a$NEWLINE$bc"},
        {"multiOpen", "a$NEWLINE$b"},
        {"qword", "UNKNOWN$TYPE"},
        {"", "default"},
        {"missing", "NO$VALUE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.name), c.text) << c.name;
    EXPECT_EQ(
        RegistryValueText(reader.ReadValue(RegistryRoot::kCurrentUser, key + "\\Missing", "sz", 0)),
        "NO$KEY");
}

TEST_F(TypedRegistryTest, ABinaryValueOfOneMebibyte) {
    // With 1 << 20 bytes of 0x5A, the hex text is twice as long, 2 << 20 characters, and starts
    // "5A5A5A".
    Set("big", REG_BINARY, std::string(1 << 20, '\x5A'));
    const std::string text = Text("big");
    ASSERT_EQ(text.size(), 2u << 20);
    EXPECT_EQ(text.substr(0, 6), "5A5A5A");
}

TEST(OtherRegistryRoots, ClassesRootUsersAndCurrentConfigAreReachable) {
    Win32RegistryReader reader;
    // Keys every prefix has.
    EXPECT_NE(reader.ReadValue(RegistryRoot::kClassesRoot, "CLSID", "", 0).lookup,
              RegistryLookup::kNoKey);
    EXPECT_NE(reader.ReadValue(RegistryRoot::kUsers, ".DEFAULT", "x", 0).lookup,
              RegistryLookup::kNoKey);
    // An absent key under this root must report kNoKey, while the two keys above that exist must
    // not.
    EXPECT_EQ(reader.ReadValue(RegistryRoot::kCurrentConfig, "NoSuchKeyForKel", "x", 0).lookup,
              RegistryLookup::kNoKey);
}

TEST(MachineInfo, SystemFactsAsWineReportsThem) {
    Win32MachineInfo machine;
    const SystemVersionFacts version = machine.Version();
    EXPECT_TRUE(version.ntFamily);
    EXPECT_GE(version.major, 5u);
    // GetVersionExA serves as the reference; its deprecation warning is silenced for this one call
    // between push and pop.
    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = sizeof plain;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&plain);
#pragma GCC diagnostic pop
    EXPECT_EQ(version.major, plain.dwMajorVersion);
    EXPECT_EQ(version.minor, plain.dwMinorVersion);
    EXPECT_EQ(version.servicePackText, plain.szCSDVersion);

    // The bound is 16 MiB, 16 × 1048576 bytes.
    EXPECT_GT(machine.TotalPhysicalMemory(), 16u * 1048576);
    const ScreenFacts screen = machine.Screen();
    EXPECT_GT(screen.width, 0);
    EXPECT_GT(screen.bitsPerPixel, 0);
    EXPECT_GT(screen.dotsPerInch, 0);
    // The Wine user is an administrator.
    const auto groups = machine.TokenGroups();
    // Asserted, not expected, because the groups are dereferenced below.
    ASSERT_TRUE(groups.has_value());
    EXPECT_NE(std::find(groups->begin(), groups->end(), BuiltinGroup::kAdministrators),
              groups->end());
    EXPECT_FALSE(machine.UserName().empty());
    EXPECT_FALSE(machine.ComputerName().empty());
    const auto architecture = machine.NativeArchitecture();
    ASSERT_TRUE(architecture.has_value());
    EXPECT_EQ(*architecture, 9u);  // the default prefix is 64-bit
    // Wine names the language "English", Windows "English (United States)".
    EXPECT_EQ(machine.LanguageName(0x0409).rfind("English", 0), 0u) << machine.LanguageName(0x0409);
}

TEST(MachineInfo, VirtualMachineProbesFaultQuietlyOnAPhysicalMachine) {
    Win32MachineInfo machine;
    // Both probes must return false and leave the process running instead of letting their fault
    // end it.
    EXPECT_FALSE(machine.VmwareBackdoor());
    EXPECT_FALSE(machine.VirtualPcBackdoor());
    // Twice: the handler is gone and armed again each time.
    EXPECT_FALSE(machine.VmwareBackdoor());
}

TEST(MachineInfo, FoldersVersionsDiskAndEnvironment) {
    Win32MachineInfo machine;
    const SystemFolders folders = machine.Folders();
    // Compared ignoring case, since the folder may be reported with other capitalisation.
    EXPECT_TRUE(EqualsIgnoreCase(folders.windows, "C:\\windows")) << folders.windows;
    EXPECT_TRUE(EqualsIgnoreCase(folders.systemWow64, "C:\\windows\\syswow64"))
        << folders.systemWow64;
    // WithTrailingBackslash puts exactly one separator before the file name, whether or not the
    // system folder already ends with one.
    const auto version =
        machine.FileVersion(WithTrailingBackslash(folders.system) + "kernel32.dll");
    ASSERT_TRUE(version.has_value());
    EXPECT_GT((*version)[0], 0u);
    EXPECT_FALSE(machine.FileVersion("C:\\no\\such\\file.dll").has_value());

    // DiskSpace gives a value only for a path it can query; the path on Q: below is expected to
    // give none.
    const auto disk = machine.DiskSpace("C:\\");
    ASSERT_TRUE(disk.has_value());
    EXPECT_GT(disk->total, 0u);
    EXPECT_LE(disk->freeToCaller, disk->total);
    EXPECT_FALSE(machine.DiskSpace("Q:\\nowhere\\").has_value());

    // The variable is set in this process, so this process's environment list must contain it as
    // "NAME=VALUE".
    SetEnvironmentVariableA("KEL_MACHINE_TEST", "v1");
    const auto entries = machine.EnvironmentEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "KEL_MACHINE_TEST=v1"), entries.end());
    // A defined variable expands and an undefined one stays as written:
    // "%KEL_MACHINE_TEST%-%KEL_UNDEFINED%" becomes "v1-%KEL_UNDEFINED%".
    EXPECT_EQ(machine.ExpandEnvironment("%KEL_MACHINE_TEST%-%KEL_UNDEFINED%"),
              "v1-%KEL_UNDEFINED%");
}

TEST(MachineInfo, IniValues) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string ini = std::string(temp) + "kel_machine_test.ini";
    // The INI file is created in the temp folder by the profile API; a missing key reads as an
    // empty string, and the file is deleted afterwards.
    WritePrivateProfileStringA("Printer", "Port", "USB001", ini.c_str());
    Win32MachineInfo machine;
    EXPECT_EQ(machine.IniValue(ini, "Printer", "Port"), "USB001");
    EXPECT_EQ(machine.IniValue(ini, "Printer", "Missing"), "");
    DeleteFileA(ini.c_str());
}

TEST(MachineInfo, ThisProcessAndAServiceMadeForTheTest) {
    Win32MachineInfo machine;
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const auto names = machine.ProcessNames();
    // The test's own executable name must be among the running processes, compared ignoring case.
    const std::string own = FileNameOf(path);
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [&](const std::string& n) { return EqualsIgnoreCase(n, own); }),
              names.end());

    const std::string name = "KelMachineTest" + std::to_string(GetCurrentProcessId());
    // Before it is created, the service has no state.
    EXPECT_FALSE(machine.ServiceState("", name).has_value());
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    ASSERT_NE(manager, nullptr);
    // The service uses this test's executable as its binary and starts only on demand, so it is
    // never started and must report SERVICE_STOPPED.
    SC_HANDLE service =
        CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, path,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(machine.ServiceState("", name), std::optional<unsigned>(SERVICE_STOPPED));
    // DeleteService marks the service for deletion, and both handles are closed after it.
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

}  // namespace
}  // namespace kel
