// The Windows Installer adapter against msi.dll and the system under Wine: the hand-off file is
// made new (a second creation fails), carries a protected DACL with exactly SYSTEM and the
// current user, and is removed; the installer's texts for its codes; a package that does not
// exist is refused with its code while the handler is called safely; short paths.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "engine/platform/win32_windows_installer.h"

namespace kel {
namespace {

std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, buffer);
    return buffer;
}

class CountingSink : public InstallerMessageSink {
  public:
    int messages = 0;
    int OnInstallerMessage(unsigned, const std::string&) noexcept override {
        ++messages;
        return 1;
    }
};

TEST(WindowsInstaller, TheHandOffFileIsNewAndOnlyForTheUserAndTheSystem) {
    Win32WindowsInstaller installer;
    const std::string path = TempFolder() + "{KEL-HANDOFF-TEST}";
    DeleteFileA(path.c_str());
    ASSERT_TRUE(installer.WritePrivateFile(path, "SourceDir\r\nC:\\\r\n$ex\r\n"));
    EXPECT_FALSE(installer.WritePrivateFile(path, "planted")) << "must never reuse a file";

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 2);
    std::vector<std::string> trustees;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        LPSTR sid = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<PSID>(&allowed->SidStart), &sid));
        trustees.push_back(sid);
        LocalFree(sid);
    }
    LocalFree(descriptor);
    EXPECT_NE(std::find(trustees.begin(), trustees.end(), "S-1-5-18"), trustees.end());
    EXPECT_NE(PrivateFileSecurity().find(trustees.back()), std::string::npos);

    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "SourceDir\r\nC:\\\r\n$ex\r\n");
    in.close();
    EXPECT_TRUE(installer.RemovePrivateFile(path));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsInstaller, CodesHaveTextsAndAMissingPackageIsRefused) {
    Win32WindowsInstaller installer;
    EXPECT_FALSE(installer.ErrorText(kInstallAlreadyRunning).empty());
    EXPECT_FALSE(installer.ErrorText(kInstallUserExit).empty());
    CountingSink sink;
    const unsigned code =
        installer.InstallProduct(TempFolder() + "no-such-package.msi", "ALLUSERS=\"\" ", sink);
    EXPECT_NE(code, kInstallSuccess);
    EXPECT_EQ(installer.ProductState("{00000000-0000-0000-0000-00000000D1E5}"), -1);
}

TEST(WindowsInstaller, ShortPathsExistOnlyForExistingPaths) {
    Win32WindowsInstaller installer;
    EXPECT_TRUE(installer.ShortPath(TempFolder()).has_value());
    EXPECT_FALSE(installer.ShortPath(TempFolder() + "kel-missing-folder\\").has_value());
}

}  // namespace
}  // namespace kel
