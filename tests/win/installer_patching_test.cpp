// The installer-patching adapter and the source-list update against Wine's real msi.dll: a product
// installed for real gets a network source added through the port, the engine's update then
// points its registered source list at new folders (continuing the numbered sources after the
// installer's own), and a patch package that does not exist is refused with the installer's code.
#include <windows.h>

#include <msi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/installer/source_list.h"
#include "engine/platform/win32_installer_patching.h"
#include "engine/platform/win32_registry_reader.h"
#include "engine/platform/win32_registry_writer.h"

namespace kel {
namespace {

// The product of the installer query's test (tests/win/CMakeLists.txt).
constexpr const char* kPatchedProduct = "{5D0A7C3E-1B2F-4A6D-9E8C-7F6A5B4C3D21}";

std::string HostToWindows(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

TEST(InstallerPatchingTest, SourcesOfAnInstalledProductAndAMissingPatch) {
    Win32InstallerPatching patching;
    const std::string user = patching.CurrentUserName();
    EXPECT_NE(user.find('\\'), std::string::npos) << user;
    EXPECT_FALSE(patching.ResultText(1603).empty());
    // Not installed yet: the installer knows no such product.
    EXPECT_NE(patching.AddSource(kPatchedProduct, "", "C:\\nowhere\\"), kInstallerSuccess);

    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    ASSERT_EQ(MsiInstallProductA(HostToWindows(KEL_QUERY_MSI).c_str(), "REBOOT=ReallySuppress"),
              static_cast<UINT>(ERROR_SUCCESS));
    const unsigned added = patching.AddSource(kPatchedProduct, "", "C:\\patch source\\");
    const unsigned patched = patching.ApplyPatch("C:\\no such folder\\setup.msp", "ADDLOCAL=ALL ");

    Win32RegistryReader reader;
    Win32RegistryWriter writer;
    UpdateSourceList(reader, writer, kPatchedProduct,
                     {"C:\\cache\\", "C:\\cache\\data\\", "\\media\\"}, true);
    const std::string list =
        "Installer\\Products\\" + *PackedProductCode(kPatchedProduct) + "\\SourceList\\";
    const RegistryText last =
        reader.ReadText(RegistryRoot::kClassesRoot, list, "LastUsedSource", 0);
    std::vector<std::string> net = writer.ValueNames(RegistryRoot::kClassesRoot, list + "Net", 0);
    std::vector<std::string> sources;
    for (const std::string& name : net) {
        sources.push_back(name + "=" +
                          reader.ReadText(RegistryRoot::kClassesRoot, list + "Net", name, 0).text);
    }
    std::sort(sources.begin(), sources.end());

    MsiConfigureProductA(kPatchedProduct, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);

    EXPECT_EQ(added, kInstallerSuccess);
    EXPECT_NE(patched, kInstallerSuccess);
    ASSERT_TRUE(last.Found());
    EXPECT_TRUE(last.text.ends_with(";C:\\cache\\")) << last.text;
    // The installer's own source and the one added come first; the update's two follow them.
    ASSERT_GE(sources.size(), 3u);
    const std::size_t count = sources.size();
    EXPECT_EQ(sources[count - 2], std::to_string(count - 1) + "=C:\\cache\\") << sources[0];
    EXPECT_EQ(sources[count - 1], std::to_string(count) + "=C:\\cache\\data\\");
    EXPECT_NE(std::find(sources.begin(), sources.end(),
                        std::to_string(count - 2) + "=C:\\patch source\\"),
              sources.end());
}

}  // namespace
}  // namespace kel
