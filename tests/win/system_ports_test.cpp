// The system ports against the real API under Wine: the registry reader in both registry views
// (ProgramFilesDir differs between them for this 32-bit program under WOW64), its answers for
// missing keys, missing values and values that hold no text; the shell folders against the folders
// the environment names; the administrator test (the Wine user is an elevated administrator); and
// the installer query before, during and after a real installation of a small product.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/base/ansi_text.h"
#include "engine/base/path_text.h"
#include "winsupport/unique_handle.h"
#include "engine/platform/win32_installer_query.h"
#include "engine/platform/win32_registry_reader.h"
#include "engine/platform/win32_shell_folders.h"
#include "engine/platform/win32_system_facts.h"
#include "engine/platform/wow64_views.h"

namespace kel {
namespace {

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A key of its own below HKEY_CURRENT_USER\Software, removed with its values afterwards.
class RegistryReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        key = "Software\\KelRegistryReaderTest" + std::to_string(GetCurrentProcessId());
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
    void Set(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(
            RegSetValueExA(opened.Get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
    }
    RegistryText Read(const std::string& name) {
        return reader.ReadText(RegistryRoot::kCurrentUser, key, name, 0);
    }

    Win32RegistryReader reader;
    std::string key;
    UniqueRegistryKey opened;
};

TEST_F(RegistryReaderTest, ProgramFilesDirDiffersBetweenTheViews) {
    const RegistryText view64 = reader.ReadText(RegistryRoot::kLocalMachine, kCurrentVersion,
                                                "ProgramFilesDir", kRegistryView64);
    const RegistryText view32 = reader.ReadText(RegistryRoot::kLocalMachine, kCurrentVersion,
                                                "ProgramFilesDir", kRegistryView32);
    const RegistryText noFlag = reader.ReadText(RegistryRoot::kLocalMachine, kCurrentVersion,
                                                "ProgramFilesDir", kRegistryViewDefault);
    ASSERT_TRUE(view64.Found());
    ASSERT_TRUE(view32.Found());
    EXPECT_TRUE(EqualsIgnoreCase(view64.text, "C:\\Program Files")) << view64.text;
    EXPECT_TRUE(EqualsIgnoreCase(view32.text, "C:\\Program Files (x86)")) << view32.text;
    // A 32-bit program without a view flag sees the 32-bit view.
    EXPECT_EQ(noFlag.text, view32.text);
}

TEST_F(RegistryReaderTest, TextValuesAndWhatIsNoText) {
    const std::string longText(5000, 'x');  // beyond any first guess of a buffer size
    Set(nullptr, REG_SZ, std::string("default text") + '\0');
    Set("Long", REG_SZ, longText + '\0');
    Set("Unexpanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\x") + '\0');
    Set("Unterminated", REG_SZ, "no zero");
    Set("Empty", REG_SZ, std::string(1, '\0'));
    Set("Number", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
    struct Case {
        const char* name;
        RegistryLookup lookup;
        std::string text;
    } cases[] = {
        {"", RegistryLookup::kFound, "default text"},
        {"Long", RegistryLookup::kFound, longText},
        {"Unexpanded", RegistryLookup::kFound, "%SystemRoot%\\x"},
        {"Unterminated", RegistryLookup::kFound, "no zero"},
        {"Empty", RegistryLookup::kFound, ""},
        {"Number", RegistryLookup::kNoValue, ""},
        {"Missing", RegistryLookup::kNoValue, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistryText read = Read(c.name);
        EXPECT_EQ(read.lookup, c.lookup);
        EXPECT_EQ(read.text, c.text);
    }
}

TEST_F(RegistryReaderTest, MissingKeyIsToldApartFromAMissingValue) {
    EXPECT_EQ(reader.ReadText(RegistryRoot::kCurrentUser, key + "\\Missing", "", 0).lookup,
              RegistryLookup::kNoKey);
    EXPECT_EQ(Read("").lookup, RegistryLookup::kNoValue);
}

// Each folder the engine asks for exists and is the one the environment of the process names.
TEST(ShellFoldersTest, FoldersAreTheOnesTheEnvironmentNames) {
    Win32ShellFolders shell;
    struct Case {
        int csidl;
        const char* variable;
    } cases[] = {
        {kFolderCommonAppData, "ProgramData"},
        {kFolderLocalAppData, "LOCALAPPDATA"},
        {kFolderAppData, "APPDATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const std::optional<std::string> path = shell.FolderPath(c.csidl);
        ASSERT_TRUE(path);
        EXPECT_TRUE(EqualsIgnoreCase(WithoutTrailingBackslash(*path), Environment(c.variable)))
            << *path;
        EXPECT_NE(GetFileAttributesA(path->c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The folder above the documents is the user's profile.
    const std::optional<std::string> documents = shell.FolderPath(kFolderPersonal);
    ASSERT_TRUE(documents);
    EXPECT_TRUE(EqualsIgnoreCase(ParentFolder(*documents),
                                 WithTrailingBackslash(Environment("USERPROFILE"))))
        << *documents;
    const std::optional<std::string> desktop = shell.FolderPath(kFolderDesktopDirectory);
    ASSERT_TRUE(desktop);
    EXPECT_TRUE(
        EqualsIgnoreCase(ParentFolder(*desktop), WithTrailingBackslash(Environment("USERPROFILE"))))
        << *desktop;
}

// "My Computer" is a virtual folder: the shell knows it, but it has no path.
TEST(ShellFoldersTest, FolderWithoutAPathGivesNothing) {
    constexpr int kFolderDrives = 0x11;
    Win32ShellFolders shell;
    EXPECT_FALSE(shell.FolderPath(kFolderDrives));
}

TEST(SystemFactsTest, WineUserIsAnElevatedAdministratorOnNt) {
    Win32SystemFacts facts;
    EXPECT_TRUE(facts.IsNtFamily());
    EXPECT_TRUE(facts.IsAdministrator());
}

// The product of tests/fixtures/msi/installed.wxs built with the codes below
// (tests/win/CMakeLists.txt).
constexpr const char* kProductCode = "{5D0A7C3E-1B2F-4A6D-9E8C-7F6A5B4C3D21}";

std::string WindowsPathOf(std::string unixPath) {
    for (char& c : unixPath) {
        if (c == '/') c = '\\';
    }
    return "Z:" + unixPath;
}

// The summary information's revision number, which holds the package code.
constexpr UINT kRevisionNumberProperty = 9;

std::string SummaryPackageCode(const std::string& package) {
    MSIHANDLE summary = 0;
    if (MsiGetSummaryInformationA(0, package.c_str(), 0, &summary) != ERROR_SUCCESS) return {};
    char text[64] = {};
    DWORD size = sizeof text;
    UINT type = 0;
    INT number = 0;
    FILETIME time{};
    MsiSummaryInfoGetPropertyA(summary, kRevisionNumberProperty, &type, &number, &time, text,
                               &size);
    MsiCloseHandle(summary);
    return text;
}

TEST(InstallerQueryTest, StateAndPackageCodeOfARealInstallation) {
    Win32InstallerQuery query;
    ASSERT_TRUE(query.Available());
    const std::string package = WindowsPathOf(KEL_QUERY_MSI);
    const std::string packageCode = SummaryPackageCode(package);
    ASSERT_EQ(packageCode.size(), 38u);

    EXPECT_EQ(query.ProductState(kProductCode), kProductUnknown);
    EXPECT_FALSE(query.PackageCode(kProductCode));

    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    ASSERT_EQ(MsiInstallProductA(package.c_str(), "REBOOT=ReallySuppress"), ERROR_SUCCESS);
    const std::optional<int> installed = query.ProductState(kProductCode);
    const std::optional<std::string> installedPackage = query.PackageCode(kProductCode);
    const UINT removed =
        MsiConfigureProductA(kProductCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);

    EXPECT_EQ(installed, kProductInstalled);
    ASSERT_TRUE(installedPackage);
    EXPECT_TRUE(EqualsIgnoreCase(*installedPackage, packageCode)) << *installedPackage;
    EXPECT_EQ(removed, static_cast<UINT>(ERROR_SUCCESS));
    EXPECT_EQ(query.ProductState(kProductCode), kProductUnknown);
}

}  // namespace
}  // namespace kel
